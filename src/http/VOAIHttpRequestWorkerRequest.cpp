// Request construction: a filled request input becomes a network request, a body and, for a
// multipart form, a multipart body that the input holds until it is sent.
#include <VessaOpenApiCommon/VOAIHttpRequest.h>

#include "http/VOAIHttpRequestInput_p.h"
#include "http/VOAINetworkRequestBuild_p.h"

#include <VessaCore/VFile.h>
#include <VessaCore/VFileInfo.h>
#include <VessaCore/VLog.h>
#include <VessaNetwork/VFormDataBuilder.h>
#include <VessaNetwork/VHttpMultiPart.h>

#include <string_view>

namespace VessaOpenApiCommon {

namespace {

constexpr std::string_view kDefaultUserAgent = "Brindle/6.11.1/cpp-vessa";
constexpr std::string_view kFormUrlEncoded = "application/x-www-form-urlencoded";
constexpr std::string_view kOctetStream = "application/octet-stream";

// Variables first (in name order), then the files that can be read; the files opened here become
// children of the multipart body, which replaces the one the input held before.
void buildMultiPart(VOAIHttpRequestInputPrivate& in) {
    VFormDataBuilder builder;
    for (const auto& [name, value] : in.variables) {
        const auto mime = in.fieldMimeTypes.find(name);
        builder.part(name).setBody(value.toUtf8(), VAnyStringView(),
                                   mime == in.fieldMimeTypes.end() ? VAnyStringView()
                                                                   : VAnyStringView(mime->second));
    }

    VList<VFile*> opened;
    for (const VOAIHttpFileElement& element : in.files) {
        const VString localName = element.filename();
        const VString variableName = element.variableName();
        if (localName.isEmpty() || variableName.isEmpty())
            continue;
        const VFileInfo info(localName);
        if (!info.exists() || !info.isFile() || !info.isReadable())
            continue;
        auto* file = new VFile(localName);
        if (!file->open(VIODevice::ReadOnly)) {
            vWarning() << "Cannot open the file: " << localName;
            delete file;
            continue;
        }
        const VString mimeType = element.mimeType();
        builder.part(variableName)
            .setBodyDevice(file, element.requestFilename(),
                           mimeType.isEmpty() ? VAnyStringView(kOctetStream) : VAnyStringView(mimeType));
        opened.push_back(file);
    }

    VHttpMultiPart* body = builder.buildMultiPart();
    in.replaceMultiPart(body);
    for (VFile* file : opened)
        file->setParent(body);
}

// Whether the name occurs again after index i (names are stored lower-case).
bool occursAfter(const VHttpHeaders& headers, std::ptrdiff_t i, std::string_view name) {
    for (std::ptrdiff_t k = i + 1; k < headers.size(); ++k)
        if (headers.nameAt(k) == name)
            return true;
    return false;
}

// The call's headers on top of what the factory gave: a value already present is not repeated,
// Cookie values join with "; " and every other header's with ", ". Names on both sides are
// lower-case and entries valid already, so an entry that needs no joining is copied unchecked.
void mergeHeaders(VHttpHeaders& out, const VHttpHeaders& headers, bool multipartForm) {
    for (std::ptrdiff_t i = 0; i < headers.size(); ++i) {
        const std::string_view name = headers.nameAt(i);
        const std::string_view value = headers.valueAt(i);
        // The multipart body labels itself with its boundary.
        if (multipartForm && name == "content-type")
            continue;
        const bool cookie = name == "cookie";
        if (out.contains(name)) {
            VByteArray current = out.combinedValue(name);
            if (current.contains(value))
                continue;
            current.append(cookie ? std::string_view("; ") : std::string_view(", ")).append(value);
            out.replaceOrAppend(name, current);
        } else if (!cookie) {
            // Absent so far: appended without a search; a name given once needs no joining.
            if (occursAfter(headers, i, name))
                out.append(name, headers.combinedValue(name));
            else
                out.appendEntryOf(headers, i);
        } else {
            VByteArray joined;
            for (const VByteArray& part : headers.values(name)) {
                if (joined.isEmpty())
                    joined = part;
                else
                    joined.append("; ").append(part);
            }
            if (joined.isEmpty())
                vWarning() << "Setting an empty cookie value";
            out.append(name, joined);
        }
    }
}

} // namespace

VNetworkRequest VOAIHttpRequestWorker::getNetworkRequest(VOAIHttpRequestInput& input, VByteArray& body,
                                                         VNetworkRequestFactory factory,
                                                         bool responseCompression, bool requestCompression) {
    VOAIHttpRequestInputPrivate& in = *VOAIHttpRequestInputPrivate::of(input);
    body.clear();

    if (in.variableLayout == VOAIHttpRequestInput::Unset) {
        const bool queryMethod = in.httpMethod.view() == u"GET" || in.httpMethod.view() == u"HEAD";
        in.variableLayout =
            queryMethod ? VOAIHttpRequestInput::UrlQuery : VOAIHttpRequestInput::UrlEncodedBody;
    }

    switch (in.variableLayout) {
    case VOAIHttpRequestInput::UrlQuery:
        if (!in.urlQuery.isEmpty())
            in.urlString.append(u'?').append(in.urlQuery.toString(VUrl::FullyEncoded));
        break;
    case VOAIHttpRequestInput::UrlEncodedBody:
        if (!in.urlQuery.isEmpty())
            body = in.urlQuery.toString(VUrl::FullyEncoded).toUtf8();
        break;
    default:
        buildMultiPart(in);
        break;
    }

    const bool compressBody = !in.requestBody.isEmpty() && requestCompression && !in.isFormData;
    if (!in.requestBody.isEmpty())
        body = compressBody ? compressData(in.requestBody, 7, Gzip) : in.requestBody;

    detail::VOAIRequestShape shape;
    shape.multipartForm = in.variableLayout == VOAIHttpRequestInput::MultipartForm;
    shape.formData = in.isFormData;
    shape.urlEncodedBody = in.variableLayout == VOAIHttpRequestInput::UrlEncodedBody;
    shape.bodyEmpty = body.isEmpty();
    shape.compressedBody = compressBody;
    shape.acceptEncoding = responseCompression ? "gzip, deflate" : "identity";
    return detail::buildNetworkRequest(factory, in.urlString, in.headers, shape);
}

namespace detail {

VNetworkRequest buildNetworkRequest(const VNetworkRequestFactory& factory, const VString& url,
                                    const VHttpHeaders& headers, const VOAIRequestShape& shape) {
    using Header = VHttpHeaders::WellKnownHeader;
    VNetworkRequest request = factory.createRequest(url);
    VHttpHeaders& out = request.mutableHeaders();
    if (!out.contains(Header::UserAgent))
        out.append(Header::UserAgent, kDefaultUserAgent);

    mergeHeaders(out, headers, shape.multipartForm);

    // Only the call's own headers count here: a factory Content-Type does not stop the default.
    const bool ownContentType = headers.contains(Header::ContentType);
    if (shape.bodyEmpty) {
        if (!ownContentType)
            out.replaceOrAppend(Header::ContentType, kFormUrlEncoded);
    } else if (!shape.formData) {
        if (shape.compressedBody)
            out.replaceOrAppend(Header::ContentEncoding, "gzip");
    } else if (shape.urlEncodedBody && !ownContentType) {
        out.replaceOrAppend(Header::ContentType, kFormUrlEncoded);
    }

    out.replaceOrAppend(Header::AcceptEncoding, shape.acceptEncoding);
    return request;
}

} // namespace detail

} // namespace VessaOpenApiCommon
