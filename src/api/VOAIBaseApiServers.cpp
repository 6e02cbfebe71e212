/*
 * Keeps, for each operation name, a list of server configurations and the index of the one in use,
 * and turns that choice into the base URL of the request factory. The two maps in the private
 * record share their keys: registering a list writes both, and selecting a server changes only the
 * index. Neither selecting a server nor setting a variable touches the factory, so a change
 * reaches it only through a later setBaseServerUrl for that operation.
 */
#include <VessaOpenApiCommon/VOAIBaseApi.h>

#include "api/VOAIBaseApi_p.h"

namespace VessaOpenApiCommon {

VStringList VOAIBaseApi::operations() const {
    VStringList names;
    names.reserve(d->operationServers.size());
    for (const auto& [name, servers] : d->operationServers)
        names.push_back(name);
    return names;
}

// Returns a copy, so edits to it don't reach the stored list. An unknown operation and one
// registered with no servers both give an empty list.
VList<VOAIServerConfiguration> VOAIBaseApi::serverConfigurations(const VString& operation) const {
    const auto it = d->operationServers.find(operation);
    return it == d->operationServers.end() ? VList<VOAIServerConfiguration>() : it->second;
}

void VOAIBaseApi::setServersForOperation(const VString& operation,
                                         const VList<VOAIServerConfiguration>& servers) {
    d->operationServers.insert_or_assign(operation, servers);
    // An index chosen for the old list may lie outside the new one, so selection restarts at the
    // first server, even when the list is empty.
    d->activeServerIndices.insert_or_assign(operation, 0);
}

std::optional<std::int64_t> VOAIBaseApi::activeServer(const VString& operation) const {
    const auto it = d->activeServerIndices.find(operation);
    if (it == d->activeServerIndices.end())
        return std::nullopt;
    return it->second;
}

VOAIServerVariable::ServerError VOAIBaseApi::setServer(const VString& operation, std::int64_t serverIndex) {
    const auto it = d->operationServers.find(operation);
    if (it == d->operationServers.end())
        return VOAIServerVariable::OperationNotFound;
    // The size is cast to signed, so a negative index needs its own test: with three servers, 0 to
    // 2 pass, while -1 and 3 are refused and the earlier choice stays.
    if (serverIndex < 0 || serverIndex >= static_cast<std::int64_t>(it->second.size()))
        return VOAIServerVariable::ServerIndexNotFound;
    d->activeServerIndices.insert_or_assign(operation, serverIndex);
    return VOAIServerVariable::NoError;
}

VOAIServerVariable::ServerError VOAIBaseApi::setServerVariable(const VString& operation,
                                                               std::int64_t serverIndex,
                                                               const VString& variable,
                                                               const VString& value) {
    const auto it = d->operationServers.find(operation);
    if (it == d->operationServers.end())
        return VOAIServerVariable::OperationNotFound;
    if (serverIndex < 0 || serverIndex >= static_cast<std::int64_t>(it->second.size()))
        return VOAIServerVariable::ServerIndexNotFound;
    // Changes the stored configuration in place, whether or not that server is the active one.
    return it->second[static_cast<std::size_t>(serverIndex)].setVariableValue(variable, value);
}

void VOAIBaseApi::setBaseServerUrl(const VString& operation) {
    const auto servers = d->operationServers.find(operation);
    if (servers == d->operationServers.end())
        return;
    const auto active = d->activeServerIndices.find(operation);
    const std::int64_t index = active == d->activeServerIndices.end() ? 0 : active->second;
    // True for index 0 of an empty list; the factory then keeps the base URL it had.
    if (index < 0 || index >= static_cast<std::int64_t>(servers->second.size()))
        return;
    d->requestFactory.setBaseUrl(servers->second[static_cast<std::size_t>(index)].url());
}

VString VOAIBaseApi::errorString(VOAIServerVariable::ServerError error) const {
    switch (error) {
    case VOAIServerVariable::NoError:
        return VString::fromLatin1("No Error");
    case VOAIServerVariable::ServerVariableNotFound:
        return VString::fromLatin1("Server Variable Not Found");
    case VOAIServerVariable::EnumValueNotFound:
        return VString::fromLatin1("Enum Value Not Found");
    case VOAIServerVariable::OperationNotFound:
        return VString::fromLatin1("Operation Not Found");
    case VOAIServerVariable::ServerIndexNotFound:
        return VString::fromLatin1("Server Index Not Found");
    }
    // Reached only by a value outside the cases above.
    return VString::fromLatin1("Unknown Error");
}

} // namespace VessaOpenApiCommon
