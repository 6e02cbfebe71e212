// VOAIEnum: the abstract base of generated enumeration classes. It holds no data; the conversion
// functions call its operations through a base reference, so a generated class's overrides take
// effect. Every generated enumeration implements all four conversion operations.
// Thread-safety: no shared state; an object is used by one thread at a time.
#pragma once

#include <VessaOpenApiCommon/VOAIExport.h>

#include <VessaCore/VJsonValue.h>
#include <VessaCore/VString.h>

namespace VessaOpenApiCommon {

class VOAI_EXPORT VOAIEnum {
public:
    VOAIEnum() = default;
    VOAIEnum(const VOAIEnum&) = default;
    VOAIEnum& operator=(const VOAIEnum&) = default;
    virtual ~VOAIEnum();

    // The JSON form of the value (what toJsonValue gives).
    virtual VJsonValue asJsonValue() const = 0;
    // The text form of the value (what toStringValue gives).
    virtual VString asJson() const = 0;
    // Sets the value from its text form; the library reads no result.
    virtual void fromJson(const VString& json) = 0;
    // Sets the value from its JSON form; the library reads no result.
    virtual void fromJsonValue(const VJsonValue& json) = 0;
};

} // namespace VessaOpenApiCommon
