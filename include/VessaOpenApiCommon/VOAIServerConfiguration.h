// VOAIServerConfiguration: one server of an API description, a URL template with {name}
// placeholders, a description and the variables that fill the placeholders.
// Thread-safety: a value type; copies share one record with an atomic count, so copies may be
// destroyed on any thread. One configuration must not be used from two threads at once.
#pragma once

#include <VessaCore/VContainers.h>
#include <VessaCore/VSharedRecord.h>
#include <VessaCore/VString.h>
#include <VessaCore/VUrl.h>
#include <VessaOpenApiCommon/VOAIExport.h>
#include <VessaOpenApiCommon/VOAIServerVariable.h>

namespace VessaOpenApiCommon {

class VOAIServerConfigurationPrivate;

class VOAI_EXPORT VOAIServerConfiguration {
public:
    VOAIServerConfiguration();
    VOAIServerConfiguration(const VString& urlTemplate, const VString& description,
                            const VMap<VString, VOAIServerVariable>& variables);
    VOAIServerConfiguration(const VOAIServerConfiguration& other) noexcept;
    // Leaves `other` without a record: it may then only be assigned to or destroyed (reading it
    // gives the values of a default-constructed configuration).
    VOAIServerConfiguration(VOAIServerConfiguration&& other) noexcept;
    VOAIServerConfiguration& operator=(const VOAIServerConfiguration& other) noexcept;
    VOAIServerConfiguration& operator=(VOAIServerConfiguration&& other) noexcept;
    ~VOAIServerConfiguration();

    void swap(VOAIServerConfiguration& other) noexcept;

    VString urlTemplate() const;

    // The template with each variable's value put verbatim in place of every "{name}", variables
    // taken in ascending order of name, then parsed tolerantly. A value outside its variable's
    // allowed values is used all the same, after a warning.
    VUrl url() const;

    // ServerVariableNotFound when no variable has exactly that name; otherwise the variable's
    // own setValue result. Copies of this configuration keep their values.
    VOAIServerVariable::ServerError setVariableValue(const VString& name, const VString& value);

    // The type registry's id of VList<VOAIServerConfiguration>, registered on the first call (the
    // same id as VMetaType::id<VList<VOAIServerConfiguration>>()). Lists compare with operator==.
    static int listMetaTypeId();

private:
    friend VOAI_EXPORT bool comparesEqual(const VOAIServerConfiguration& a, const VOAIServerConfiguration& b);
    VSharedRecord<VOAIServerConfigurationPrivate> d;
};

inline void swap(VOAIServerConfiguration& a, VOAIServerConfiguration& b) noexcept {
    a.swap(b);
}

// Equal templates, equal descriptions (exact) and equal variable maps (same names, equal
// variables), checked in that order.
VOAI_EXPORT bool comparesEqual(const VOAIServerConfiguration& a, const VOAIServerConfiguration& b);
inline bool operator==(const VOAIServerConfiguration& a, const VOAIServerConfiguration& b) {
    return comparesEqual(a, b);
}
inline bool operator!=(const VOAIServerConfiguration& a, const VOAIServerConfiguration& b) {
    return !comparesEqual(a, b);
}

} // namespace VessaOpenApiCommon

V_DECLARE_METATYPE(VessaOpenApiCommon::VOAIServerConfiguration, "VessaOpenApiCommon::VOAIServerConfiguration")
V_DECLARE_METATYPE(VList<VessaOpenApiCommon::VOAIServerConfiguration>,
                   "VList<VessaOpenApiCommon::VOAIServerConfiguration>")
