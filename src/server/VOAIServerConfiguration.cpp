#include <VessaOpenApiCommon/VOAIServerConfiguration.h>

#include <VessaCore/VLog.h>
#include <VessaCore/VUrl.h>

#include "internal/VOAISharedRecord.h"
#include <atomic>
#include <cstdint>
#include <utility>

namespace VessaOpenApiCommon {

class VOAIServerConfigurationPrivate {
public:
    VOAIServerConfigurationPrivate() { expand(); }
    VOAIServerConfigurationPrivate(const VString& url, const VString& desc,
                                   const VMap<VString, VOAIServerVariable>& vars)
        : urlTemplate(url), description(desc), variables(vars) {
        expand();
    }
    VOAIServerConfigurationPrivate(const VOAIServerConfigurationPrivate& other)
        : urlTemplate(other.urlTemplate), description(other.description), variables(other.variables),
          expandedUrl(other.expandedUrl), invalidValues(other.invalidValues) {}

    // The URL is expanded whenever the template or a value changes, never in url(): copies of a
    // configuration may be read from several threads at once, and url() runs for every request.
    void expand() {
        invalidValues.clear();
        if (variables.empty()) {
            expandedUrl = VUrl(urlTemplate, VUrl::TolerantMode);
            return;
        }
        VString text = urlTemplate;
        for (const auto& [name, variable] : variables) {
            const VString value = variable.value();
            const VSet<VString> allowed = variable.enumValues();
            if (!allowed.empty() && !allowed.contains(value))
                invalidValues.emplace_back(name.toLocal8Bit(), value.toLocal8Bit());
            VString placeholder;
            placeholder.reserve(name.size() + 2);
            placeholder.append(u'{').append(name).append(u'}');
            text.replace(placeholder, value);
        }
        expandedUrl = VUrl(text, VUrl::TolerantMode);
    }

    std::atomic<std::int32_t> ref{1};
    VString urlTemplate;
    VString description;
    VMap<VString, VOAIServerVariable> variables;
    VUrl expandedUrl;
    // Name and value of each variable whose value is not an allowed one, in name order.
    VList<std::pair<VByteArray, VByteArray>> invalidValues;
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
    if (!d)
        return VUrl(VString(), VUrl::TolerantMode);
    // The warning is written on every call that meets an invalid value, as when url() expanded.
    for (const auto& [name, value] : d->invalidValues)
        vWarning("The variable %s in the server URL has an invalid value %s.", name.constData(),
                 value.constData());
    return d->expandedUrl;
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
    const VOAIServerVariable::ServerError result = it->second.setValue(value);
    if (result == VOAIServerVariable::NoError)
        d->expand(); // a refused value changed nothing
    return result;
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
