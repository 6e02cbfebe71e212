#include <VessaOpenApiCommon/VOAIServerVariable.h>

#include "VOAIServerVariable_p.h"
#include "internal/VOAISharedRecord.h"

namespace VessaOpenApiCommon {

VOAIServerVariable::VOAIServerVariable() : d(new VOAIServerVariablePrivate) {}

VOAIServerVariable::VOAIServerVariable(const VString& description, const VString& defaultValue,
                                       const VSet<VString>& enumValues)
    : d(new VOAIServerVariablePrivate(defaultValue, description, enumValues)) {}

VOAIServerVariable::VOAIServerVariable(const VOAIServerVariable& other) noexcept : d(other.d) {
    detail::retainRecord(d);
}

VOAIServerVariable::VOAIServerVariable(VOAIServerVariable&& other) noexcept : d(other.d) {
    other.d = nullptr;
}

VOAIServerVariable& VOAIServerVariable::operator=(const VOAIServerVariable& other) noexcept {
    detail::assignRecord(d, other.d);
    return *this;
}

VOAIServerVariable& VOAIServerVariable::operator=(VOAIServerVariable&& other) noexcept {
    swap(other);
    return *this;
}

VOAIServerVariable::~VOAIServerVariable() {
    detail::releaseRecord(d);
}

void VOAIServerVariable::swap(VOAIServerVariable& other) noexcept {
    std::swap(d, other.d);
}

VString VOAIServerVariable::value() const {
    return d ? d->value : VString();
}

VString VOAIServerVariable::description() const {
    return d ? d->description : VString();
}

VSet<VString> VOAIServerVariable::enumValues() const {
    return d ? d->enumValues : VSet<VString>();
}

void VOAIServerVariable::detach() {
    detail::detachRecord(d);
}

VOAIServerVariable::ServerError VOAIServerVariable::setValue(const VString& value) {
    // A refused value must not cost a copy of a shared record.
    if (d && !d->enumValues.empty() && !d->enumValues.contains(value))
        return EnumValueNotFound;
    detach();
    d->value = value;
    return NoError;
}

int VOAIServerVariable::serverErrorMetaTypeId() {
    return VMetaType::id<ServerError>();
}

bool comparesEqual(const VOAIServerVariable& a, const VOAIServerVariable& b) {
    if (a.d == b.d)
        return true;
    static const VOAIServerVariablePrivate empty;
    const VOAIServerVariablePrivate& x = a.d ? *a.d : empty;
    const VOAIServerVariablePrivate& y = b.d ? *b.d : empty;
    if (x.value != y.value || x.description != y.description)
        return false;
    // unordered_set equality is set equality: same size and every element of one in the other.
    return x.enumValues == y.enumValues;
}

} // namespace VessaOpenApiCommon
