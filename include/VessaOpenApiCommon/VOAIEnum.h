// VOAIEnum: the abstract base of generated enumeration classes. The conversion functions call
// these operations through a base reference, so a generated class's overrides take effect.
// Thread-safety: no shared state; an object is used by one thread at a time.
#pragma once

#include <VessaOpenApiCommon/VOAIExport.h>

#include <VessaCore/VString.h>

class VJsonValue;

namespace VessaOpenApiCommon {

class VOAI_EXPORT VOAIEnum {
public:
    VOAIEnum() = default;
    VOAIEnum(const VOAIEnum&) = default;
    VOAIEnum& operator=(const VOAIEnum&) = default;
    virtual ~VOAIEnum();

    virtual VJsonValue asJsonValue() const = 0;
    virtual VString asJson() const = 0;
    virtual void fromJson(const VString& json) = 0;
    virtual void fromJsonValue(const VJsonValue& json) = 0;
};

} // namespace VessaOpenApiCommon
