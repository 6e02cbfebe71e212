/*
 * Holds the settings and the network managers behind an API object. Credentials, compression
 * switches, the retry policy and the working directory sit in the private record, while the
 * timeout, response size limit, TLS configuration and common headers go straight into the request
 * factory kept there. Replacing the factory therefore drops whatever those setters stored before,
 * so it has to be set first. Setters store without sending anything; execute() later sends through
 * the REST manager held here.
 */
#include <VessaOpenApiCommon/VOAIBaseApi.h>

#include "api/VOAIBaseApi_p.h"

#include <VessaCore/VDir.h>
#include <VessaCore/VLog.h>
#include <VessaNetwork/VNetworkAccessManager.h>
#include <VessaNetwork/VRestAccessManager.h>

namespace VessaOpenApiCommon {

VOAIBaseApi::VOAIBaseApi(VObject* parent) : VObject(parent), d(std::make_unique<VOAIBaseApiPrivate>()) {
    // Taken once, at construction: a later change of the process's current directory is not
    // followed.
    d->workingDirectory = VDir::currentPath();
    // Both managers become children of this object, and that parent link is what
    // setRestAccessManager() later checks to decide what it may delete.
    auto* networkAccessManager = new VNetworkAccessManager(this);
    d->restAccessManager = new VRestAccessManager(networkAccessManager, this);
}

// The private record goes first; the object base then deletes the child managers.
VOAIBaseApi::~VOAIBaseApi() = default;

void VOAIBaseApi::setBearerToken(const VString& token) {
    d->bearerToken = token;
}

VString VOAIBaseApi::bearerToken() const {
    return d->bearerToken;
}

void VOAIBaseApi::setUsername(const VString& username) {
    d->username = username;
}

VString VOAIBaseApi::username() const {
    return d->username;
}

void VOAIBaseApi::setPassword(const VString& password) {
    d->password = password;
}

VString VOAIBaseApi::password() const {
    return d->password;
}

void VOAIBaseApi::setTimeOut(std::chrono::milliseconds timeOut) {
    d->requestFactory.setTransferTimeout(timeOut);
}

void VOAIBaseApi::setBrotliAndZstdAccepted(bool accepted) {
    d->brotliAndZstdAccepted = accepted;
}

bool VOAIBaseApi::brotliAndZstdAccepted() const {
    return d->brotliAndZstdAccepted;
}

// Replaces the policy as a whole, safeToRepeat included; nothing is merged with the previous one.
void VOAIBaseApi::setRetryPolicy(const VOAIRetryPolicy& policy) {
    d->retryPolicy = policy;
}

VOAIRetryPolicy VOAIBaseApi::retryPolicy() const {
    return d->retryPolicy;
}

void VOAIBaseApi::setMaxResponseSize(std::int64_t bytes) {
    // Negative sizes are stored as 0, since maxResponseSize() reads a negative value as "no limit
    // of its own": after -5 it reports 0, not the manager's limit.
    d->requestFactory.setMaxResponseSize(std::max<std::int64_t>(0, bytes));
}

std::int64_t VOAIBaseApi::maxResponseSize() const {
    if (const std::int64_t own = d->requestFactory.maxResponseSize(); own >= 0)
        return own;
    const VNetworkAccessManager* manager =
        d->restAccessManager ? d->restAccessManager->networkAccessManager() : nullptr;
    return manager ? manager->maxResponseSize() : VNetworkAccessManager::DefaultMaxResponseSize;
}

void VOAIBaseApi::setSslConfiguration(VSslConfiguration config) {
    d->requestFactory.setSslConfiguration(config);
}

VSslConfiguration VOAIBaseApi::sslConfiguration() const {
    return d->requestFactory.sslConfiguration();
}

void VOAIBaseApi::setWorkingDirectory(const VString& path) {
    d->workingDirectory = path;
}

VString VOAIBaseApi::workingDirectory() const {
    return d->workingDirectory;
}

// Ownership of `ram` does not change: it is deleted here on a later replacement only if its parent
// is this object.
void VOAIBaseApi::setRestAccessManager(VRestAccessManager* ram) {
    // Without this return, setting the current manager again could delete it and then store the
    // dangling pointer.
    if (ram == d->restAccessManager)
        return;
    if (!ram) {
        vCritical() << "VRestAccessManager cannot be nullptr.";
        return;
    }
    VRestAccessManager* old = d->restAccessManager;
    // Read before `old` is deleted, because afterwards it could no longer be asked.
    VNetworkAccessManager* oldNetwork = old->networkAccessManager();
    if (old->parent() == this)
        delete old;
    // A new manager built over our network access manager keeps using it, so it must survive.
    if (oldNetwork && oldNetwork->parent() == this && ram->networkAccessManager() != oldNetwork)
        delete oldNetwork;
    d->restAccessManager = ram;
}

VRestAccessManager* VOAIBaseApi::restAccessManager() const {
    return d->restAccessManager;
}

void VOAIBaseApi::setNetworkRequestFactory(VNetworkRequestFactory factory) {
    d->requestFactory = std::move(factory);
}

// Returns a copy; changes to it take effect only once passed back to setNetworkRequestFactory().
VNetworkRequestFactory VOAIBaseApi::networkRequestFactory() const {
    return d->requestFactory;
}

namespace {
// Leaves the headers as they are when `key` already holds exactly `value` among its values;
// otherwise `value` replaces all of them.
void setCommonHeader(VNetworkRequestFactory& factory, VAnyStringView key, VAnyStringView value) {
    // A local copy, so the edit below reaches the factory only through setCommonHeaders().
    VHttpHeaders headers = factory.commonHeaders();
    const VString text = value.toString();
    for (const VByteArray& existing : headers.values(key)) {
        // The comparison is exact, letter case included. With values "a" and "b" stored, setting
        // "a" keeps both, while setting "A" leaves "A" alone.
        if (VString::fromUtf8(existing) == text)
            return;
    }
    headers.replaceOrAppend(key, value);
    factory.setCommonHeaders(headers);
}
} // namespace

void VOAIBaseApi::setHeader(VHttpHeaders::WellKnownHeader key, VAnyStringView value) {
    // The enum becomes its header name, so both overloads share the same duplicate check.
    setCommonHeader(d->requestFactory, VAnyStringView(VHttpHeaders::wellKnownHeaderName(key)), value);
}

void VOAIBaseApi::setHeader(VAnyStringView key, VAnyStringView value) {
    setCommonHeader(d->requestFactory, key, value);
}

void VOAIBaseApi::setRequestCompressionEnabled(bool enabled) {
    d->requestCompressionEnabled = enabled;
}

bool VOAIBaseApi::requestCompressionEnabled() const {
    return d->requestCompressionEnabled;
}

void VOAIBaseApi::setResponseCompressionEnabled(bool enabled) {
    d->responseCompressionEnabled = enabled;
}

bool VOAIBaseApi::responseCompressionEnabled() const {
    return d->responseCompressionEnabled;
}

void VOAIBaseApi::setApiKey(const VString& apiKeyName, const VString& apiKey) {
    // A second key under the same name overwrites the first.
    d->apiKeys.insert_or_assign(apiKeyName, apiKey);
}

std::optional<VString> VOAIBaseApi::apiKey(const VString& name) const {
    const auto it = d->apiKeys.find(name);
    // An unknown name gives nullopt, which keeps it distinct from a key stored as an empty string.
    if (it == d->apiKeys.end())
        return std::nullopt;
    return it->second;
}

} // namespace VessaOpenApiCommon
