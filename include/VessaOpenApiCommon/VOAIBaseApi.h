// VOAIBaseApi: the base class of every generated API class. It holds the settings every
// operation of one client shares (request factory, REST access manager, credentials, API keys,
// working directory, compression switches), each operation's servers, the registry of replies in
// flight, and the reflected interface. Thread-safety: an object of the object tree, used in the
// thread that owns it; nothing is locked.
#pragma once

#include <VessaOpenApiCommon/VOAIExport.h>
#include <VessaOpenApiCommon/VOAIRetryPolicy.h>
#include <VessaOpenApiCommon/VOAIServerConfiguration.h>
#include <VessaOpenApiCommon/VOAIServerVariable.h>

#include <VessaCore/VByteArray.h>
#include <VessaCore/VContainers.h>
#include <VessaCore/VObject.h>
#include <VessaCore/VPointer.h>
#include <VessaCore/VSignal.h>
#include <VessaCore/VString.h>
#include <VessaNetwork/VHttpHeaders.h>
#include <VessaNetwork/VNetworkRequest.h>
#include <VessaNetwork/VNetworkRequestFactory.h>
#include <VessaNetwork/VSslConfiguration.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

class VNetworkReply;
class VRestAccessManager;

namespace VessaOpenApiCommon {

class VOAIBaseApiPrivate;
class VOAIHttpRequestInput;

class VOAI_EXPORT VOAIBaseApi : public VObject {
    V_OBJECT
public:
    // What a generated operation keeps for a reply in flight, to deliver its result once the
    // reply has finished. The base object only stores and returns it.
    struct VOAICallerInfo {
        VPointer<VObject> context; // the caller's context object; reads null once it is destroyed
        VSlotObjectPtr callback;   // the caller's callable, shared
    };

    // Creates a network access manager and a REST access manager over it, both children of this
    // object, and takes the process's current directory as working directory.
    explicit VOAIBaseApi(VObject* parent = nullptr);
    ~VOAIBaseApi() override;

    // ---- Settings (also reflected) -------------------------------------------------------
    void setBearerToken(const VString& token);
    VString bearerToken() const;
    void setUsername(const VString& username);
    VString username() const;
    void setPassword(const VString& password);
    VString password() const;
    // The request factory's transfer timeout.
    void setTimeOut(std::chrono::milliseconds timeOut);
    // The most bytes of a response body one call holds in memory, as received and as decoded:
    // past it the reply fails with ResponseTooLargeError, or parseResponse gives an empty body
    // with the outcome OverLimit. 0 means no limit. Written into the request factory; until it is
    // set, the network access manager's limit applies (256 MiB unless changed there), and that
    // is what maxResponseSize() reports. Not reflected.
    void setMaxResponseSize(std::int64_t bytes);
    std::int64_t maxResponseSize() const;
    // When calls of generated operations are sent again (see VOAIRetryPolicy); off by default. A
    // call takes the policy in force when it is sent. Not reflected.
    void setRetryPolicy(const VOAIRetryPolicy& policy);
    VOAIRetryPolicy retryPolicy() const;
    void setSslConfiguration(VSslConfiguration config);
    VSslConfiguration sslConfiguration() const;
    // Stored as given: no check, no normalisation.
    void setWorkingDirectory(const VString& path);
    VString workingDirectory() const;
    // Installs another REST access manager. A null manager is refused with the critical
    // message "VRestAccessManager cannot be nullptr.". The managers this object owns are deleted
    // at once, except a network access manager that the new manager still uses; the new manager
    // is not re-parented.
    void setRestAccessManager(VRestAccessManager* ram);
    VRestAccessManager* restAccessManager() const;
    // Replaces the whole factory: base URL, common headers, timeout and TLS configuration.
    void setNetworkRequestFactory(VNetworkRequestFactory factory);
    VNetworkRequestFactory networkRequestFactory() const;
    // Sets a common header of the request factory, unless the header already holds exactly this
    // value among its values (then nothing changes). An invalid name or value leaves the headers
    // unchanged.
    void setHeader(VHttpHeaders::WellKnownHeader key, VAnyStringView value);
    void setHeader(VAnyStringView key, VAnyStringView value);
    void setRequestCompressionEnabled(bool enabled);
    bool requestCompressionEnabled() const;
    void setResponseCompressionEnabled(bool enabled);
    bool responseCompressionEnabled() const;
    // With response compression on, generated operations also ask for br and zstd: Accept-Encoding
    // "gzip, deflate, br, zstd" instead of "gzip, deflate". Off by default; bodies in br or zstd are
    // decoded either way. Not reflected.
    void setBrotliAndZstdAccepted(bool accepted);
    bool brotliAndZstdAccepted() const;
    // API keys by exact, case-sensitive name; the base object adds them to no request.
    void setApiKey(const VString& apiKeyName, const VString& apiKey);
    std::optional<VString> apiKey(const VString& name) const;

    // ---- Servers of each operation (also reflected, but setServersForOperation) ----------
    VStringList operations() const;
    VList<VOAIServerConfiguration> serverConfigurations(const VString& operation) const;
    std::optional<std::int64_t> activeServer(const VString& operation) const;
    VOAIServerVariable::ServerError setServer(const VString& operation, std::int64_t serverIndex);
    // Changes the variable of the server at `serverIndex`, active or not.
    VOAIServerVariable::ServerError setServerVariable(const VString& operation, std::int64_t serverIndex,
                                                      const VString& variable, const VString& value);
    VString errorString(VOAIServerVariable::ServerError error) const;

    // ---- For generated operations ---------------------------------------------------------
    // Registers the operation's servers and makes the first one active.
    void setServersForOperation(const VString& operation, const VList<VOAIServerConfiguration>& servers);
    // Writes the URL of the operation's active server into the request factory as base URL. An
    // operation without a server at its active index leaves the base URL as it is.
    void setBaseServerUrl(const VString& operation);
    // Sends a built request with the REST access manager's operation for the input's HTTP method
    // ("GET", "PUT", "POST", "HEAD", "DELETE"; any other text as a custom verb with the body).
    // Sends the input's multipart body instead of `body` when it holds one, and then hands that
    // body to the reply as a child. Returns the reply at once, or null.
    VNetworkReply* execute(VOAIHttpRequestInput& input, VNetworkRequest& request, VByteArray& body);
    // Keeps `info` for `reply` until takeCallerInfo, replacing an earlier entry.
    void setCallerInfo(VNetworkReply* reply, const VOAICallerInfo& info);
    // Removes and returns the entry of `reply`, or a default record when there is none.
    VOAICallerInfo takeCallerInfo(VNetworkReply* reply);

    // ---- Reflection ------------------------------------------------------------------------
    // The type registry's ids of the two argument types the reflected interface registers, once
    // per process on the first call (from any thread): VSslConfiguration under
    // "VSslConfiguration", VHttpHeaders::WellKnownHeader under "VHttpHeaders::WellKnownHeader".
    static int sslConfigurationMetaTypeId();
    static int wellKnownHeaderMetaTypeId();

private:
    std::unique_ptr<VOAIBaseApiPrivate> d;
};

} // namespace VessaOpenApiCommon
