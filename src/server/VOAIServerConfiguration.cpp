#include <VessaOpenApiCommon/VOAIServerConfiguration.h>

#include <VessaCore/VLog.h>
#include <VessaCore/VUrl.h>

#include <atomic>
#include <cstdint>
#include <utility>

namespace VessaOpenApiCommon {

class VOAIServerConfigurationPrivate : public VSharedData {
public:
    VOAIServerConfigurationPrivate() { expand(); }
    VOAIServerConfigurationPrivate(const VString& url, const VString& desc,
                                   const VMap<VString, VOAIServerVariable>& vars)
        : urlTemplate(url), description(desc), variables(vars) {
        expand();
    }
    VOAIServerConfigurationPrivate(const VOAIServerConfigurationPrivate&) = default;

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

VOAIServerConfiguration::VOAIServerConfiguration(const VOAIServerConfiguration& other) noexcept = default;

VOAIServerConfiguration::VOAIServerConfiguration(VOAIServerConfiguration&& other) noexcept = default;

VOAIServerConfiguration&
VOAIServerConfiguration::operator=(const VOAIServerConfiguration& other) noexcept = default;

VOAIServerConfiguration& VOAIServerConfiguration::operator=(VOAIServerConfiguration&& other) noexcept {
    swap(other);
    return *this;
}

VOAIServerConfiguration::~VOAIServerConfiguration() = default;

void VOAIServerConfiguration::swap(VOAIServerConfiguration& other) noexcept {
    d.swap(other.d);
}

VString VOAIServerConfiguration::urlTemplate() const {
    return d.read().urlTemplate;
}

VUrl VOAIServerConfiguration::url() const {
    if (!d.get())
        return VUrl(VString(), VUrl::TolerantMode);
    // The warning is written on every call that meets an invalid value, as when url() expanded.
    for (const auto& [name, value] : d.read().invalidValues)
        vWarning("The variable %s in the server URL has an invalid value %s.", name.constData(),
                 value.constData());
    return d.read().expandedUrl;
}

VOAIServerVariable::ServerError VOAIServerConfiguration::setVariableValue(const VString& name,
                                                                          const VString& value) {
    VOAIServerConfigurationPrivate& own = d.write();
    const auto it = own.variables.find(name);
    if (it == own.variables.end())
        return VOAIServerVariable::ServerVariableNotFound;
    // The variable is shared with the copies of the old record; its own copy on write keeps them apart.
    const VOAIServerVariable::ServerError result = it->second.setValue(value);
    if (result == VOAIServerVariable::NoError)
        own.expand(); // a refused value changed nothing
    return result;
}

int VOAIServerConfiguration::listMetaTypeId() {
    return VMetaType::id<VList<VOAIServerConfiguration>>();
}

bool comparesEqual(const VOAIServerConfiguration& a, const VOAIServerConfiguration& b) {
    if (a.d.get() == b.d.get())
        return true;
    const VOAIServerConfigurationPrivate& x = a.d.read();
    const VOAIServerConfigurationPrivate& y = b.d.read();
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
