// One call of a generated operation: the parameters, credentials and body it collects, the
// request built from them on the API object, and the delivery of the result once the reply has
// finished (or at once from the event loop when nothing could be sent).
#include <VessaOpenApiCommon/VOAIOperation.h>

#include <VessaOpenApiCommon/VOAIConversions.h>
#include <VessaOpenApiCommon/VOAIHttpRequest.h>

#include "api/VOAICallRecord_p.h"
#include "http/VOAINetworkRequestBuild_p.h"

#include <VessaCore/VEventLoop.h>
#include <VessaCore/VFile.h>
#include <VessaCore/VJsonArray.h>
#include <VessaNetwork/VFormDataBuilder.h>
#include <VessaNetwork/VHttpMultiPart.h>
#include <VessaNetwork/VNetworkReply.h>
#include <VessaNetwork/VRestReply.h>

#include <vector>

namespace VessaOpenApiCommon {

namespace {

// The Content-Type set by start() for a form body, whatever media type an earlier body call left
// behind.
constexpr std::string_view kFormUrlEncoded = "application/x-www-form-urlencoded";
// Last resort for a multipart file when neither the caller nor the file element names a type.
constexpr std::string_view kOctetStream = "application/octet-stream";

// Tells start() which of the collected body members to read. The latest body call decides: data
// gathered for another kind stays in its member but is ignored.
enum class BodyKind { None, Bytes, File, Form, Multipart };

// One entry of a multipart body, in the order added. `isFile` decides which half counts: `bytes`
// for a plain part, `file` for one whose content is opened only when the call is sent. An empty
// `contentType` means the caller named none.
struct Part {
    VString name;
    VByteArray bytes;
    VString contentType;
    VOAIHttpFileElement file;
    bool isFile = false;
};

// What a scheme sends (the API key, or the whole Authorization value), when the API object holds
// its credential.
std::optional<VString> credentialOf(const VOAIBaseApi& api, const VOAISecurityScheme& scheme) {
    // Nullopt means "not configured" and makes authorize() give up the whole alternative. For
    // basic credentials only the user name decides; an empty password is still sent.
    switch (scheme.kind) {
    case VOAISecurityScheme::ApiKey:
        return api.apiKey(VString::fromUtf8(scheme.name));
    case VOAISecurityScheme::HttpBasic:
        if (api.username().isEmpty())
            return std::nullopt;
        return "Basic " + VString::fromLatin1((api.username() + ":" + api.password()).toUtf8().toBase64());
    case VOAISecurityScheme::HttpBearer:
        if (api.bearerToken().isEmpty())
            return std::nullopt;
        return "Bearer " + api.bearerToken();
    }
    return std::nullopt;
}

} // namespace

// State behind one operation. The public setters serialize their argument and reduce it to a piece
// of path, query, cookies, headers or body here; nothing touches the network or opens a file
// before start(). Failures are recorded rather than thrown, so a caller can go on adding
// parameters after one.
class VOAIOperationPrivate {
public:
    VOAIOperationPrivate(VOAIBaseApi& api, const VString& operation, const VString& method,
                         const VString& path)
        : api(api), operation(operation), method(method), path(path) {}

    // The first reason the call cannot be sent; the rest is not looked at then.
    void fail(const VString& reason) {
        // An empty `error` means the call can be sent, so an empty reason would not count as a
        // failure.
        if (error.isEmpty())
            error = reason;
    }

    // Pieces arrive already serialized and are joined as they are: "limit=5" and then "tag=a" give
    // "limit=5&tag=a". The leading "?" is added in start().
    void addQueryPiece(const VString& piece) {
        if (!query.isEmpty())
            query.append(u'&');
        query.append(piece);
    }

    // All cookie parameters share a single Cookie header, so they are gathered here with "; "
    // between them and set as a header in start().
    void addCookiePiece(const VString& piece) {
        if (!cookies.isEmpty())
            cookies.append(u"; ");
        cookies.append(piece);
    }

    // A second value for the same name replaces the first. A name or value the header list refuses
    // fails the whole call instead of being dropped silently; `what` words the message, as in: the
    // header parameter "X-Id" cannot be sent in a header.
    void setHeader(VAnyStringView name, VAnyStringView value, const char* what) {
        if (!headers.replaceOrAppend(name, value))
            fail("the " + VString(what) + " \"" + name.toString() + "\" cannot be sent in a header");
    }

    // Replaces kind, bytes and type together, so that a later body call leaves nothing of an
    // earlier one in these three.
    void setBody(BodyKind kind, const VByteArray& bytes, const VString& type) {
        bodyKind = kind;
        body = bytes;
        contentType = type;
    }

    // The multipart body, its files opened and owned by it; null when a file cannot be opened.
    VHttpMultiPart* buildMultiPart() {
        VFormDataBuilder builder;
        // Opened files have no parent until the multipart object exists. This list is what lets
        // them be freed on failure or handed over on success.
        std::vector<VFile*> opened;
        bool ok = true;
        for (const Part& part : parts) {
            if (!part.isFile) {
                builder.part(part.name).setBody(part.bytes, VAnyStringView(), part.contentType);
                continue;
            }
            // On the heap because the file has to outlive this function: its content is read from
            // the device when the request is sent.
            auto* file = new VFile(part.file.filename());
            if (part.file.filename().isEmpty() || !file->open(VIODevice::ReadOnly)) {
                delete file;
                // This sets `error` as well as ending in a null result, which is how start()
                // learns that the multipart body failed.
                fail("the file of the part \"" + part.name + "\" cannot be read");
                ok = false;
                break;
            }
            // The caller's type wins, then the one the file element carries, then the octet-stream
            // default.
            const VString type = !part.contentType.isEmpty()       ? part.contentType
                                 : !part.file.mimeType().isEmpty() ? part.file.mimeType()
                                                                   : VString::fromLatin1(kOctetStream);
            builder.part(part.name).setBodyDevice(file, part.file.requestFilename(), type);
            opened.push_back(file);
        }
        // One unreadable file abandons the whole body, so the files opened before it are deleted
        // here; nothing else owns them yet.
        if (!ok) {
            for (VFile* file : opened)
                delete file;
            return nullptr;
        }
        // Must come before the loop below, which needs the finished object as the parent. From
        // then on, deleting the multipart object also closes and deletes its files.
        VHttpMultiPart* multiPart = builder.buildMultiPart();
        for (VFile* file : opened)
            file->setParent(multiPart);
        return multiPart;
    }

    // Held by reference, so the API object must outlive the operation.
    VOAIBaseApi& api;
    VString operation;
    VString method;
    // Starts as the template, has its placeholders replaced one by one, and in start() gets the
    // query appended to become the URL.
    VString path;
    VString query;
    VString cookies;
    // Checked as they are set, and merged into the request once, when the call is sent.
    VHttpHeaders headers;
    // Empty as long as the call can be sent; otherwise the text delivered to the caller.
    VString error;
    BodyKind bodyKind = BodyKind::None;
    VByteArray body;
    VString contentType;
    // Only a file body has one (an element is a record of its own, not worth making for every call).
    std::optional<VOAIHttpFileElement> bodyFile;
    // Serialized fields joined with "&", as in the query; read only for a form body.
    VString form;
    std::vector<Part> parts;
};

VOAIOperation::VOAIOperation(VOAIBaseApi& api, const VString& operation, const VString& method,
                             const VString& pathTemplate)
    : d(std::make_unique<VOAIOperationPrivate>(api, operation, method, pathTemplate)) {}

VOAIOperation::~VOAIOperation() = default;

void VOAIOperation::setPathParameter(const VString& name, const VJsonValue& value, VOAIParameterStyle style,
                                     bool explode) {
    // A path parameter is required: an absent value still fills its place, with nothing.
    const VString text =
        serializeParameter(VOAIParameterLocation::Path, name, value, style, explode).value_or(VString());
    // Edits the template in place: with the simple style, "/pets/{petId}" and the value 7 become
    // "/pets/7". The name must match the text between the braces exactly.
    d->path.replace(u"{" + name + u"}", text);
}

void VOAIOperation::addQueryParameter(const VString& name, const VJsonValue& value, VOAIParameterStyle style,
                                      bool explode, bool allowReserved) {
    // No text means there is nothing to send, and the parameter is left out altogether rather than
    // sent empty.
    if (const auto text =
            serializeParameter(VOAIParameterLocation::Query, name, value, style, explode, allowReserved))
        d->addQueryPiece(*text);
}

void VOAIOperation::addHeaderParameter(const VString& name, const VJsonValue& value, bool explode) {
    if (const auto text = serializeParameter(VOAIParameterLocation::Header, name, value,
                                             VOAIParameterStyle::Simple, explode))
        d->setHeader(name, *text, "header parameter");
}

void VOAIOperation::addCookieParameter(const VString& name, const VJsonValue& value, bool explode) {
    if (const auto text =
            serializeParameter(VOAIParameterLocation::Cookie, name, value, VOAIParameterStyle::Form, explode))
        d->addCookiePiece(*text);
}

void VOAIOperation::addJsonContentParameter(VOAIParameterLocation location, const VString& name,
                                            const VJsonValue& value, bool allowReserved) {
    // For parameters described by a media type instead of a style: the value is written as JSON
    // text, then put in the same place a styled parameter would go.
    const auto text = serializeJsonContentParameter(location, name, value, allowReserved);
    if (!text)
        return;
    switch (location) {
    case VOAIParameterLocation::Path:
        d->path.replace(u"{" + name + u"}", *text);
        break;
    case VOAIParameterLocation::Query:
        d->addQueryPiece(*text);
        break;
    case VOAIParameterLocation::Header:
        d->setHeader(name, *text, "header parameter");
        break;
    case VOAIParameterLocation::Cookie:
        d->addCookiePiece(*text);
        break;
    }
}

// Applies the first alternative for which the API object holds every credential, and ignores those
// after it. When none is complete, nothing is added and the call still goes out. Headers already
// set win over credentials, while a header parameter added afterwards would replace one, so the
// order of the calls matters.
void VOAIOperation::authorize(std::initializer_list<VOAISecurityRequirement> alternatives) {
    std::vector<VString> credentials;
    for (const VOAISecurityRequirement& alternative : alternatives) {
        // An empty alternative (anonymous access) is what happens anyway when nothing fits.
        if (alternative.size() == 0)
            continue;
        // Drops what a previous, incomplete alternative had collected. Credentials are gathered
        // first and applied only once complete, so a half-satisfied alternative leaves no trace in
        // the request.
        credentials.clear();
        for (const VOAISecurityScheme& scheme : alternative) {
            std::optional<VString> credential = credentialOf(d->api, scheme);
            if (!credential)
                break;
            credentials.push_back(std::move(*credential));
        }
        // The loop above stops at the first missing credential, so a shorter list means this
        // alternative is incomplete. With a key and a bearer token required but only the key held,
        // the sizes are 1 and 2.
        if (credentials.size() != alternative.size())
            continue;
        // Walks the schemes in step with `credentials`, which holds one entry per scheme in the
        // same order.
        const VOAISecurityScheme* scheme = alternative.begin();
        for (const VString& credential : credentials) {
            const std::string_view parameter = scheme->parameterName;
            if (scheme->kind != VOAISecurityScheme::ApiKey) {
                // Basic and bearer share this one header, so when an alternative asks for both,
                // the scheme listed first is the one sent.
                if (!d->headers.contains("Authorization"))
                    d->setHeader("Authorization", credential, "credential");
            } else if (scheme->location == VOAIParameterLocation::Header) {
                // The header's name as it stands (UTF-8): a header takes no other text anyway.
                if (!d->headers.contains(parameter) && !d->headers.append(parameter, credential))
                    d->fail("the credential of \"" + VString::fromUtf8(scheme->name) +
                            "\" cannot be sent in a header");
            } else if (scheme->location == VOAIParameterLocation::Query) {
                addQueryParameter(VString::fromUtf8(parameter), VJsonValue(credential));
            } else if (scheme->location == VOAIParameterLocation::Cookie) {
                addCookieParameter(VString::fromUtf8(parameter), VJsonValue(credential));
            }
            ++scheme;
        }
        return;
    }
}

void VOAIOperation::setJsonBody(const VJsonValue& value, const VString& mediaType) {
    // The value is turned into text at once, so later changes to it do not reach the request.
    d->setBody(BodyKind::Bytes, toJsonText(value), mediaType);
}

void VOAIOperation::setTextBody(const VString& text, const VString& mediaType) {
    d->setBody(BodyKind::Bytes, text.toUtf8(), mediaType);
}

void VOAIOperation::setBinaryBody(const VByteArray& bytes, const VString& mediaType) {
    d->setBody(BodyKind::Bytes, bytes, mediaType);
}

void VOAIOperation::setFileBody(const VOAIHttpFileElement& file, const VString& mediaType) {
    // Only the file element is remembered here. The file is opened and read in start(), so it must
    // still exist then, and a missing one is reported at that point.
    d->setBody(BodyKind::File, VByteArray(), mediaType);
    d->bodyFile = file;
}

void VOAIOperation::addFormField(const VString& name, const VJsonValue& value, VOAIParameterStyle style,
                                 bool explode, bool allowReserved) {
    // Set even when the value turns out to be absent: the call then still has a form body, only an
    // empty one. Fields use the query serialization because both are written as name=value pairs.
    d->bodyKind = BodyKind::Form;
    if (const auto text =
            serializeParameter(VOAIParameterLocation::Query, name, value, style, explode, allowReserved)) {
        if (!d->form.isEmpty())
            d->form.append(u'&');
        d->form.append(*text);
    }
}

void VOAIOperation::addMultipartField(const VString& name, const VJsonValue& value,
                                      const VString& contentType) {
    d->bodyKind = BodyKind::Multipart;
    if (value.isUndefined())
        return;
    // An array becomes one part per item, all under the same name: ["a","b"] gives two parts.
    // Nested arrays are flattened by the recursion, and an empty array adds no part.
    if (value.isArray()) {
        for (const VJsonValue& item : value.toArray())
            addMultipartField(name, item, contentType);
        return;
    }
    if (value.isObject()) {
        // An object has no plain text form, so it travels as JSON, labelled as such unless the
        // caller chose a type.
        addMultipartJsonField(name, value, contentType.isEmpty() ? VString("application/json") : contentType);
        return;
    }
    d->parts.push_back(Part{name, convertJsonValueToString(value).toUtf8(), contentType, {}, false});
}

void VOAIOperation::addMultipartJsonField(const VString& name, const VJsonValue& value,
                                          const VString& contentType) {
    // Unlike addMultipartField(), this keeps an array together as a single JSON part.
    d->bodyKind = BodyKind::Multipart;
    if (!value.isUndefined())
        d->parts.push_back(Part{name, toJsonText(value), contentType, {}, false});
}

void VOAIOperation::addMultipartFile(const VString& name, const VOAIHttpFileElement& file,
                                     const VString& contentType) {
    d->bodyKind = BodyKind::Multipart;
    d->parts.push_back(Part{name, VByteArray(), contentType, file, true});
}

void VOAIOperation::setAccept(VAnyStringView mediaTypes) {
    d->setHeader("Accept", mediaTypes, "Accept header");
}

// Lets a caller turn down an argument while the operation is still being assembled. Nothing is
// sent, and start() delivers the reason as it does its own failures, unless an earlier one is
// already recorded.
void VOAIOperation::rejectArgument(const VString& reason) {
    d->fail(reason);
}

// Can be called once per operation: it moves the collected members out and turns the path into the
// URL in place. The steps that can fail come first, and the request is built only when none of
// them did. An empty VOAICall is returned when nothing was sent.
VOAICall VOAIOperation::start(std::span<const VOAIResponseCase> responses, void* finished,
                              const VObject* context, VSlotObjectPtr callback, detail::VOAIDeliver deliver) {
    VOAIBaseApi& api = d->api;
    // Created before anything is checked, because failures are delivered through it too. The
    // operation name moves into it, which is why the code below asks the call for the name.
    auto call = std::make_shared<detail::VOAICallRecord>(api, std::move(d->operation), finished, deliver,
                                                         context, std::move(callback), responses);
    auto notSent = [&](const VString& reason) {
        call->deliverNotSent(reason);
        return VOAICall();
    };

    if (!d->cookies.isEmpty())
        d->setHeader("Cookie", d->cookies, "cookie parameters");
    VByteArray fileBody;
    if (d->bodyKind == BodyKind::File) {
        // Read whole into memory, unlike multipart files, which are passed on as open devices.
        // `bodyFile` is certain to be set here because setFileBody() sets it together with the
        // kind.
        VFile file(d->bodyFile->filename());
        if (d->bodyFile->filename().isEmpty() || !file.open(VIODevice::ReadOnly))
            d->fail("the file of the body cannot be read");
        else
            fileBody = file.readAll();
    }
    // Skipped when the call has already failed, so that no files are opened for nothing.
    VHttpMultiPart* multiPart =
        d->bodyKind == BodyKind::Multipart && d->error.isEmpty() ? d->buildMultiPart() : nullptr;
    // Checked only now because the cookie header, the body file and the multipart files above can
    // each still record a failure. Returning here also leaves the server URL of the API object
    // untouched.
    if (!d->error.isEmpty())
        return notSent(d->error);

    api.setBaseServerUrl(call->operation());
    VString& url = d->path;
    if (!d->query.isEmpty())
        url.append(u'?').append(d->query);
    VByteArray body;
    detail::VOAIRequestShape shape;
    switch (d->bodyKind) {
    case BodyKind::None:
    case BodyKind::Multipart:
        // The multipart body (built from the parts in order, so that a name may repeat) is sent
        // instead of `body`, and the transport labels it with its boundary; the request is shaped
        // as one without a body.
        break;
    case BodyKind::Bytes:
        // The type of the body replaces a Content-Type that came in as a header parameter.
        d->headers.replaceOrAppend("Content-Type", d->contentType);
        body = std::move(d->body);
        break;
    case BodyKind::File:
        d->headers.replaceOrAppend("Content-Type", d->contentType);
        body = std::move(fileBody);
        break;
    case BodyKind::Form:
        // Never compressed.
        shape.formData = true;
        shape.urlEncodedBody = true;
        d->headers.replaceOrAppend("Content-Type", kFormUrlEncoded);
        body = d->form.toUtf8();
        break;
    }
    // An empty body is never compressed: gzip output has a header and trailer even for no input,
    // so a request without content would gain some.
    shape.compressedBody = !body.isEmpty() && api.requestCompressionEnabled() && !shape.formData;
    if (shape.compressedBody)
        body = VOAIHttpRequestWorker::compressData(body, 7, VOAIHttpRequestWorker::Gzip);
    // Taken from the final bytes, after any compression.
    shape.bodyEmpty = body.isEmpty();
    // Asking for "identity" tells the server not to compress at all; the brotli and zstd setting
    // counts only while response compression is enabled.
    shape.acceptEncoding = !api.responseCompressionEnabled() ? "identity"
                           : api.brotliAndZstdAccepted()     ? "gzip, deflate, br, zstd"
                                                             : "gzip, deflate";
    VNetworkRequest request =
        detail::buildNetworkRequest(api.networkRequestFactory(), url, d->headers, shape);

    // The collected method is given up only here, at the last step; a refusal is delivered the
    // same way as the failures above.
    if (!call->send(std::move(d->method), std::move(request), std::move(body), multiPart))
        return notSent("the transport refused it");
    return VOAICall(std::move(call));
}

} // namespace VessaOpenApiCommon
