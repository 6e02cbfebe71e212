// Internal: the network request of one call, built from the factory's settings, the URL below its
// base and the call's own headers, shared by request construction and generated operations so
// that both send the same headers in the same order.
// Thread-safety: a pure function of its arguments.
#pragma once

#include <VessaCore/VString.h>
#include <VessaNetwork/VHttpHeaders.h>
#include <VessaNetwork/VNetworkRequest.h>
#include <VessaNetwork/VNetworkRequestFactory.h>

#include <string_view>

namespace VessaOpenApiCommon::detail {

// What the body of the call decides about its headers.
struct VOAIRequestShape {
    // The multipart body labels itself: a Content-Type of the call's stays out.
    bool multipartForm = false;
    // A form body is never labelled as compressed.
    bool formData = false;
    // A form body without a Content-Type of the call's is labelled url-encoded.
    bool urlEncodedBody = false;
    // A call without a body and without a Content-Type of its own is labelled url-encoded.
    bool bodyEmpty = true;
    // The body went through gzip: labelled Content-Encoding: gzip.
    bool compressedBody = false;
    std::string_view acceptEncoding = "identity";
};

// The factory's request for `url` (common headers, credentials, timeout, TLS), User-Agent unless
// the factory set one, the call's headers merged in (a value already contained is not repeated;
// Cookie values join with "; ", others with ", "), the Content-Type and Content-Encoding the shape
// asks for, and Accept-Encoding.
VNetworkRequest buildNetworkRequest(const VNetworkRequestFactory& factory, const VString& url,
                                    const VHttpHeaders& headers, const VOAIRequestShape& shape);

} // namespace VessaOpenApiCommon::detail
