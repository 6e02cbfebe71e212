#include <VessaOpenApiCommon/VOAIServerVariable.h>

#include "VOAIServerVariable_p.h"

namespace VessaOpenApiCommon {

VOAIServerVariable::VOAIServerVariable() : d(new VOAIServerVariablePrivate) {}

VOAIServerVariable::VOAIServerVariable(const VString& description, const VString& defaultValue,
                                       const VSet<VString>& enumValues)
    : d(new VOAIServerVariablePrivate(defaultValue, description, enumValues)) {}

VOAIServerVariable::VOAIServerVariable(const VOAIServerVariable& other) noexcept = default;

VOAIServerVariable::VOAIServerVariable(VOAIServerVariable&& other) noexcept = default;

VOAIServerVariable& VOAIServerVariable::operator=(const VOAIServerVariable& other) noexcept = default;

VOAIServerVariable& VOAIServerVariable::operator=(VOAIServerVariable&& other) noexcept {
    swap(other);
    return *this;
}

VOAIServerVariable::~VOAIServerVariable() = default;

void VOAIServerVariable::swap(VOAIServerVariable& other) noexcept {
    d.swap(other.d);
}

VString VOAIServerVariable::value() const {
    return d.read().value;
}

VString VOAIServerVariable::description() const {
    return d.read().description;
}

VSet<VString> VOAIServerVariable::enumValues() const {
    return d.read().enumValues;
}

VOAIServerVariable::ServerError VOAIServerVariable::setValue(const VString& value) {
    // A refused value must not cost a copy of a shared record.
    const VSet<VString>& allowed = d.read().enumValues;
    if (!allowed.empty() && !allowed.contains(value))
        return EnumValueNotFound;
    d.write().value = value;
    return NoError;
}

int VOAIServerVariable::serverErrorMetaTypeId() {
    return VMetaType::id<ServerError>();
}

bool comparesEqual(const VOAIServerVariable& a, const VOAIServerVariable& b) {
    if (a.d.get() == b.d.get())
        return true;
    const VOAIServerVariablePrivate& x = a.d.read();
    const VOAIServerVariablePrivate& y = b.d.read();
    if (x.value != y.value || x.description != y.description)
        return false;
    // unordered_set equality is set equality: same size and every element of one in the other.
    return x.enumValues == y.enumValues;
}

} // namespace VessaOpenApiCommon
