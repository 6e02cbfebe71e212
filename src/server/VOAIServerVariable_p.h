// The shared record of VOAIServerVariable, visible to the server sources only.
// Thread-safety: the count is atomic; the fields are guarded by copy on write.
#pragma once

#include <VessaOpenApiCommon/VOAIServerVariable.h>

#include <atomic>
#include <cstdint>

namespace VessaOpenApiCommon {

class VOAIServerVariablePrivate {
public:
    VOAIServerVariablePrivate() = default;
    VOAIServerVariablePrivate(const VString& defaultValue, const VString& desc, const VSet<VString>& allowed)
        : value(defaultValue), description(desc), enumValues(allowed) {}
    VOAIServerVariablePrivate(const VOAIServerVariablePrivate& other)
        : value(other.value), description(other.description), enumValues(other.enumValues) {}

    std::atomic<std::int32_t> ref{1};
    VString value;
    VString description;
    VSet<VString> enumValues;
};

} // namespace VessaOpenApiCommon
