// The shared record of VOAIServerVariable, visible to the server sources only.
// Thread-safety: the count is atomic; the fields are guarded by copy on write.
#pragma once

#include <VessaOpenApiCommon/VOAIServerVariable.h>

#include <VessaCore/VSharedRecord.h>

namespace VessaOpenApiCommon {

class VOAIServerVariablePrivate : public VSharedData {
public:
    VOAIServerVariablePrivate() = default;
    VOAIServerVariablePrivate(const VString& defaultValue, const VString& desc, const VSet<VString>& allowed)
        : value(defaultValue), description(desc), enumValues(allowed) {}
    VOAIServerVariablePrivate(const VOAIServerVariablePrivate&) = default;

    VString value;
    VString description;
    VSet<VString> enumValues;
};

} // namespace VessaOpenApiCommon
