// VOAIServerVariable: one variable of a server URL template (description, current value, allowed
// values), and ServerError, the result of every operation that sets a server or a server variable.
// Thread-safety: a value type; copies share one record with an atomic count, so copies may be
// destroyed on any thread. One variable must not be used from two threads at once.
#pragma once

#include <VessaCore/VContainers.h>
#include <VessaCore/VMetaType.h>
#include <VessaCore/VSharedRecord.h>
#include <VessaCore/VString.h>
#include <VessaOpenApiCommon/VOAIExport.h>

#include <cstdint>

namespace VessaOpenApiCommon {

class VOAIServerVariablePrivate;

class VOAI_EXPORT VOAIServerVariable {
public:
    // Success is 0, every failure is negative.
    enum ServerError : std::int32_t {
        NoError = 0,
        ServerVariableNotFound = -1,
        EnumValueNotFound = -2,
        OperationNotFound = -3,
        ServerIndexNotFound = -4,
    };

    VOAIServerVariable();
    // The default value is stored unchecked: it need not be among the allowed values.
    VOAIServerVariable(const VString& description, const VString& defaultValue,
                       const VSet<VString>& enumValues);
    VOAIServerVariable(const VOAIServerVariable& other) noexcept;
    // Leaves `other` without a record: it may then only be assigned to or destroyed (reading it
    // gives the values of a default-constructed variable).
    VOAIServerVariable(VOAIServerVariable&& other) noexcept;
    VOAIServerVariable& operator=(const VOAIServerVariable& other) noexcept;
    VOAIServerVariable& operator=(VOAIServerVariable&& other) noexcept;
    ~VOAIServerVariable();

    void swap(VOAIServerVariable& other) noexcept;

    VString value() const;
    VString description() const;
    // An empty set accepts every value.
    VSet<VString> enumValues() const;

    // NoError after storing the value; EnumValueNotFound, with nothing changed, when the allowed
    // values are not empty and do not hold `value` (compared exactly, letter case included).
    ServerError setValue(const VString& value);

    // The type registry's id of ServerError, registered under
    // "VessaOpenApiCommon::VOAIServerVariable::ServerError" on the first call (the same id as
    // VMetaType::id<VOAIServerVariable::ServerError>()).
    static int serverErrorMetaTypeId();

private:
    friend class VOAIServerConfiguration;
    friend VOAI_EXPORT bool comparesEqual(const VOAIServerVariable& a, const VOAIServerVariable& b);
    VSharedRecord<VOAIServerVariablePrivate> d;
};

inline void swap(VOAIServerVariable& a, VOAIServerVariable& b) noexcept {
    a.swap(b);
}

// Equal values, equal descriptions (exact) and equal allowed-value sets (as sets), checked in that order.
VOAI_EXPORT bool comparesEqual(const VOAIServerVariable& a, const VOAIServerVariable& b);
inline bool operator==(const VOAIServerVariable& a, const VOAIServerVariable& b) {
    return comparesEqual(a, b);
}
inline bool operator!=(const VOAIServerVariable& a, const VOAIServerVariable& b) {
    return !comparesEqual(a, b);
}

} // namespace VessaOpenApiCommon

V_DECLARE_METATYPE(VessaOpenApiCommon::VOAIServerVariable::ServerError,
                   "VessaOpenApiCommon::VOAIServerVariable::ServerError")
