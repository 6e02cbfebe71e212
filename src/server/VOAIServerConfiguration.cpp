#include <VessaOpenApiCommon/VOAIServerConfiguration.h>

#include "VOAIServerVariable_p.h"

#include <VessaCore/VLog.h>
#include <VessaCore/VUrl.h>

#include <atomic>
#include <cstdint>
#include "internal/VOAISharedRecord.h"

namespace VessaOpenApiCommon {

class VOAIServerConfigurationPrivate {
public:
    VOAIServerConfigurationPrivate() = default;
    VOAIServerConfigurationPrivate(const VString& url, const VString& desc,
                                   const VMap<VString, VOAIServerVariable>& vars)
        : urlTemplate(url), description(desc), variables(vars) {}
    VOAIServerConfigurationPrivate(const VOAIServerConfigurationPrivate& other)
        : urlTemplate(other.urlTemplate), description(other.description), variables(other.variables) {}

    std::atomic<std::int32_t> ref{1};
    VString urlTemplate;
    VString description;
    VMap<VString, VOAIServerVariable> variables;
};

VOAIServerConfiguration::VOAIServerConfiguration() : d(new VOAIServerConfigurationPrivate) {}

VOAIServerConfiguration::VOAIServerConfiguration(const VString& urlTemplate, const VString& description,
                                                 const VMap<VString, VOAIServerVariable>& variables)
    : d(new VOAIServerConfigurationPrivate(urlTemplate, description, variables)) {}

VOAIServerConfiguration::VOAIServerConfiguration(const VOAIServerConfiguration& other) noexcept : d(other.d) {
    detail::retainRecord(d);
}

VOAIServerConfiguration::VOAIServerConfiguration(VOAIServerConfiguration&& other) noexcept : d(other.d) {
    other.d = nullptr;
}

VOAIServerConfiguration& VOAIServerConfiguration::operator=(const VOAIServerConfiguration& other) noexcept {
    detail::assignRecord(d, other.d);
    return *this;
}

VOAIServerConfiguration& VOAIServerConfiguration::operator=(VOAIServerConfiguration&& other) noexcept {
    swap(other);
    return *this;
}

VOAIServerConfiguration::~VOAIServerConfiguration() {
    detail::releaseRecord(d);
}

void VOAIServerConfiguration::swap(VOAIServerConfiguration& other) noexcept {
    std::swap(d, other.d);
}

VString VOAIServerConfiguration::urlTemplate() const {
    return d ? d->urlTemplate : VString();
}

VUrl VOAIServerConfiguration::url() const {
    if (!d || d->variables.empty())
        return VUrl(d ? d->urlTemplate : VString(), VUrl::TolerantMode);

    VString text = d->urlTemplate;
    for (const auto& [name, variable] : d->variables) {
        // Read through the record: value() and enumValues() would copy the allowed-value set.
        static const VOAIServerVariablePrivate empty;
        const VOAIServerVariablePrivate& var = variable.d ? *variable.d : empty;
        if (!var.enumValues.empty() && !var.enumValues.contains(var.value)) {
            vWarning("The variable %s in the server URL has an invalid value %s.",
                     name.toLocal8Bit().constData(), var.value.toLocal8Bit().constData());
        }
        VString placeholder;
        placeholder.reserve(name.size() + 2);
        placeholder.append(u'{').append(name).append(u'}');
        text.replace(placeholder, var.value);
    }
    return VUrl(text, VUrl::TolerantMode);
}

void VOAIServerConfiguration::detach() {
    detail::detachRecord(d);
}

VOAIServerVariable::ServerError VOAIServerConfiguration::setVariableValue(const VString& name,
                                                                          const VString& value) {
    detach();
    const auto it = d->variables.find(name);
    if (it == d->variables.end())
        return VOAIServerVariable::ServerVariableNotFound;
    // The variable is shared with the copies of the old record; its own copy on write keeps them apart.
    return it->second.setValue(value);
}

int VOAIServerConfiguration::listMetaTypeId() {
    return VMetaType::id<VList<VOAIServerConfiguration>>();
}

bool comparesEqual(const VOAIServerConfiguration& a, const VOAIServerConfiguration& b) {
    if (a.d == b.d)
        return true;
    static const VOAIServerConfigurationPrivate empty;
    const VOAIServerConfigurationPrivate& x = a.d ? *a.d : empty;
    const VOAIServerConfigurationPrivate& y = b.d ? *b.d : empty;
    if (x.urlTemplate != y.urlTemplate || x.description != y.description)
        return false;
    if (x.variables.size() != y.variables.size())
        return false;
    for (auto i = x.variables.begin(), j = y.variables.begin(); i != x.variables.end(); ++i, ++j) {
        if (i->first != j->first || !comparesEqual(i->second, j->second))
            return false;
    }
    return true;
}

} // namespace VessaOpenApiCommon
