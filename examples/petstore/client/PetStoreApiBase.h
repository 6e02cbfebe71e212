// Generated support: the steps every operation of this client shares, on top of VOAIBaseApi:
// build the request, send it, remember the caller, and when the reply has finished, decode the
// body and deliver the result through the operation's signal and the caller's callable.
// Thread-safety: as VOAIBaseApi; used in the thread that owns the object.
#pragma once

#include "ApiResult.h"

#include <VessaOpenApiCommon/VOAIBaseApi.h>
#include <VessaOpenApiCommon/VOAIHttpFileElement.h>
#include <VessaOpenApiCommon/VOAIHttpRequest.h>
#include <VessaOpenApiCommon/VOAISerialization.h>

#include <VessaOpenApiCommon/VOAIContainerConversions.h>
#include <VessaOpenApiCommon/VOAIConversions.h>

#include <VessaCore/VEventLoop.h>
#include <VessaCore/VJsonDocument.h>
#include <VessaCore/VSignal.h>
#include <VessaNetwork/VNetworkReply.h>
#include <VessaNetwork/VRestReply.h>

#include <functional>

namespace PetStore {

class PetStoreApiBase : public VessaOpenApiCommon::VOAIBaseApi {
public:
    using VOAIBaseApi::VOAIBaseApi;

    // The servers of the description, in its order; every operation uses them.
    static VList<VessaOpenApiCommon::VOAIServerConfiguration> defaultServers();

    using Files = VMap<VString, VessaOpenApiCommon::VOAIHttpFileElement>;

    // One parameter written by its OpenAPI style, percent-encoded, without the style's prefix.
    static VString serializeParameter(std::string_view style, const VString& name, const VJsonValue& value,
                                      bool explode);

    // A JSON body read into a model, a list or a map in one parse; false when it does not fit.
    template <typename T> static bool decodeJsonBody(const VByteArray& body, T& value) {
        const VJsonDocument document = VJsonDocument::fromJson(body);
        return VessaOpenApiCommon::fromJsonValue(value, document.isArray() ? VJsonValue(document.array())
                                                                           : VJsonValue(document.object()));
    }

protected:
    // The Authorization value of the bearer scheme, or empty without a token.
    VString bearerAuthorization() const;
    // The Authorization value of the basic scheme.
    VString basicAuthorization() const;

    // Sends `input` and delivers the result once the reply has finished. `decode` turns a
    // successful body (and the saved files, when `saveFiles`) into the value; it returns false
    // when the body does not hold what the description promises.
    template <typename T>
    void send(VessaOpenApiCommon::VOAIHttpRequestInput& input, VSignal<ApiResult<T>>& finished,
              const VObject* context, std::function<void(const ApiResult<T>&)> callback,
              std::function<bool(const VByteArray&, const Files&, T&)> decode, bool saveFiles = false) {
        using namespace VessaOpenApiCommon;
        VByteArray body;
        VNetworkRequest request = VOAIHttpRequestWorker::getNetworkRequest(
            input, body, networkRequestFactory(), responseCompressionEnabled(), requestCompressionEnabled());
        VNetworkReply* reply = execute(input, request, body);
        VOAICallerInfo info;
        info.context = const_cast<VObject*>(context);
        if (callback)
            info.callback = vMakeSlotObject<const ApiResult<T>&>(std::move(callback));
        if (!reply) {
            ApiResult<T> result;
            result.networkError = VNetworkReply::UnknownNetworkError;
            result.errorString = "the request could not be started";
            // Delivered from the event loop, as a reply's end would be.
            VEventLoop::current()->post([this, &finished, info, result] { deliver(finished, info, result); });
            return;
        }
        setCallerInfo(reply, info);
        reply->finished.connect(this, [this, reply, &finished, decode = std::move(decode), saveFiles] {
            ApiResult<T> result;
            result.networkError = reply->error();
            result.httpStatus = reply->httpStatusCode();
            Files files;
            VOAIHttpRequestWorker::DecodeOutcome decoding = VOAIHttpRequestWorker::DecodedWhole;
            const VByteArray responseBody = VOAIHttpRequestWorker::parseResponse(
                VRestReply(reply), workingDirectory(),
                saveFiles && reply->error() == VNetworkReply::NoError ? &files : nullptr, decoding);
            if (result.networkError != VNetworkReply::NoError)
                result.errorString = reply->errorString();
            else if (decoding != VOAIHttpRequestWorker::DecodedWhole)
                result.errorString = VString("the response body was not decoded whole: ") +
                                     VOAIHttpRequestWorker::decodeOutcomeText(decoding);
            else if (result.httpStatus < 200 || result.httpStatus >= 300)
                result.errorString =
                    "HTTP " + VString::number(result.httpStatus) + ": " + VString::fromUtf8(responseBody);
            else if (!decode(responseBody, files, result.value))
                result.errorString = "the response body does not match the description";
            deliver(finished, takeCallerInfo(reply), result);
        });
    }

private:
    template <typename T>
    static void deliver(VSignal<ApiResult<T>>& finished, const VOAICallerInfo& info,
                        const ApiResult<T>& result) {
        finished.emit(result);
        // A callable whose context object is gone is not called.
        if (info.callback && info.context)
            info.callback.call(result);
    }
};

} // namespace PetStore
