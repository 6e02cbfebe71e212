// VOAIOperation: one call of a generated operation, assembled and sent. The operation writes its
// parameters (by style and location), credentials (by security requirement) and body into it, then
// send() builds the request on the API object's settings and servers, sends it, and when the reply
// has finished decodes the response case its status selects and delivers the typed result: through
// the operation's signal, and to the caller's callable unless the caller's context object is gone.
// send() is a thin template over a compiled core; what it instantiates per result type is the
// decoding and the delivery. An operation is meant for one call: fill it, send it once, drop it.
// Thread-safety: made, filled and sent in the thread that owns the API object; results arrive there.
#pragma once

#include <VessaOpenApiCommon/VOAIBaseApi.h>
#include <VessaOpenApiCommon/VOAICall.h>
#include <VessaOpenApiCommon/VOAIExport.h>
#include <VessaOpenApiCommon/VOAIHttpFileElement.h>
#include <VessaOpenApiCommon/VOAIParameters.h>
#include <VessaOpenApiCommon/VOAIResult.h>
#include <VessaOpenApiCommon/VOAISecurity.h>

#include <VessaCore/VByteArray.h>
#include <VessaCore/VJsonValue.h>
#include <VessaCore/VObject.h>
#include <VessaCore/VSignal.h>
#include <VessaCore/VString.h>

#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

namespace VessaOpenApiCommon {

class VOAIOperationPrivate;

namespace detail {
// Delivers one typed result: the response is moved into it, the selected body decoded, the signal
// emitted and the callable (null when it is not to be called) called.
using VOAIDeliver = void (*)(void* finished, VOAIResponse&& response, VOAIResponseContent& content,
                             const VSlotObjectPtr& callback, const VString& operation);

template <typename T, typename E>
void deliverResult(void* finished, VOAIResponse&& response, VOAIResponseContent& content,
                   const VSlotObjectPtr& callback, const VString& operation) {
    VOAIResult<T, E> result;
    static_cast<VOAIResponse&>(result) = std::move(response);
    content.body = &result.body;
    decodeResult(result, content, operation);
    static_cast<VSignal<VOAIResult<T, E>>*>(finished)->emit(result);
    if (callback)
        callback.call(result);
}
} // namespace detail

class VOAI_EXPORT VOAIOperation {
public:
    // `operation` is the name the servers were registered under (setServersForOperation) and the
    // one error texts give; `method` is sent exactly as written; `pathTemplate` is the description's
    // path, with a "{name}" placeholder per path parameter.
    VOAIOperation(VOAIBaseApi& api, const VString& operation, const VString& method,
                  const VString& pathTemplate);
    ~VOAIOperation();
    VOAIOperation(const VOAIOperation&) = delete;
    VOAIOperation& operator=(const VOAIOperation&) = delete;

    // ---- Parameters (see serializeParameter) -----------------------------------------------------
    // An undefined value (an empty std::optional converted with toJsonValue) leaves a parameter out.
    void setPathParameter(const VString& name, const VJsonValue& value,
                          VOAIParameterStyle style = VOAIParameterStyle::Simple, bool explode = false);
    // Appended to the URL after "?" (the first) or "&": the way to send query parameters.
    void addQueryParameter(const VString& name, const VJsonValue& value,
                           VOAIParameterStyle style = VOAIParameterStyle::Form, bool explode = true,
                           bool allowReserved = false);
    // A value a header cannot carry (CR, LF, NUL) makes the call fail as NotSent, without sending.
    void addHeaderParameter(const VString& name, const VJsonValue& value, bool explode = false);
    // All cookies of the call go in one Cookie header, "; " between pairs.
    void addCookieParameter(const VString& name, const VJsonValue& value, bool explode = true);
    // A parameter described by `content` with a JSON media type.
    void addJsonContentParameter(VOAIParameterLocation location, const VString& name, const VJsonValue& value,
                                 bool allowReserved = false);

    // ---- Credentials -----------------------------------------------------------------------------
    // The operation's security requirement: alternatives, each a set of schemes used together. The
    // first alternative whose credentials are all set on the API object is used (an apiKey that was
    // set, even empty; a non-empty username for basic; a non-empty token for bearer); without one,
    // the request goes without credentials and the server answers. A header that a header
    // parameter already set is not replaced.
    void authorize(std::initializer_list<VOAISecurityRequirement> alternatives);

    // ---- Body (the last one set wins; form fields and parts add up) -------------------------------
    // Compact JSON of any value, scalars included; compressed when the API object compresses
    // request bodies.
    void setJsonBody(const VJsonValue& value, const VString& mediaType = VString("application/json"));
    void setTextBody(const VString& text, const VString& mediaType = VString("text/plain; charset=utf-8"));
    void setBinaryBody(const VByteArray& bytes,
                       const VString& mediaType = VString("application/octet-stream"));
    // The file's content, read when the call is sent; a file that cannot be read makes the call
    // fail as NotSent.
    void setFileBody(const VOAIHttpFileElement& file,
                     const VString& mediaType = VString("application/octet-stream"));
    // application/x-www-form-urlencoded: one property written by its encoding's style and explode,
    // like a query parameter. Never compressed.
    void addFormField(const VString& name, const VJsonValue& value,
                      VOAIParameterStyle style = VOAIParameterStyle::Form, bool explode = true,
                      bool allowReserved = false);
    // multipart/form-data, parts in the order added: an array gives one part per item; an object
    // gives a JSON part (application/json unless `contentType` says otherwise); any other value a
    // text part. `contentType` is the property's encoding contentType, empty for none.
    void addMultipartField(const VString& name, const VJsonValue& value,
                           const VString& contentType = VString());
    // A JSON part of the whole value, arrays included.
    void addMultipartJsonField(const VString& name, const VJsonValue& value,
                               const VString& contentType = VString("application/json"));
    // A file part, streamed from disk when the request is sent, named by the file's last path
    // component and typed by `contentType`, else the element's MIME type, else
    // application/octet-stream. A file that cannot be opened makes the call fail as NotSent.
    void addMultipartFile(const VString& name, const VOAIHttpFileElement& file,
                          const VString& contentType = VString());

    // The Accept header: the media types of the operation's responses.
    void setAccept(VAnyStringView mediaTypes);

    // Makes the call fail as NotSent with `reason`, without sending: for an argument the operation
    // cannot write (a form body's sum type that holds none of its alternatives).
    void rejectArgument(const VString& reason);

    // ---- Sending ---------------------------------------------------------------------------------
    // Sends the call and returns its handle at once. The result arrives from the event loop:
    // `finished` is emitted, then `callback` is called when given, unless `context` was given and
    // has been destroyed since. `responses` are the operation's response cases. A call that cannot
    // be sent delivers NotSent the same way. Nothing is delivered when the API object is destroyed
    // first.
    template <typename T, typename E>
    VOAICall send(std::span<const VOAIResponseCase> responses, VSignal<VOAIResult<T, E>>& finished,
                  const VObject* context, std::type_identity_t<VOAICallback<VOAIResult<T, E>>> callback) {
        using R = VOAIResult<T, E>;
        return start(responses, &finished, context,
                     callback ? vMakeSlotObject<const R&>(std::move(callback)) : VSlotObjectPtr(),
                     &detail::deliverResult<T, E>);
    }

private:
    VOAICall start(std::span<const VOAIResponseCase> responses, void* finished, const VObject* context,
                   VSlotObjectPtr callback, detail::VOAIDeliver deliver);

    std::unique_ptr<VOAIOperationPrivate> d;
};

} // namespace VessaOpenApiCommon
