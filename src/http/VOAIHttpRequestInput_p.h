// The record of VOAIHttpRequestInput. Request construction reads and writes these fields
// directly; the input owns the record and, until it is taken, the multipart body.
// Thread-safety: none; an input is used in one thread.
#pragma once

#include <VessaOpenApiCommon/VOAIHttpFileElement.h>
#include <VessaOpenApiCommon/VOAIHttpRequest.h>

#include <VessaCore/VContainers.h>
#include <VessaCore/VUrl.h>
#include <VessaNetwork/VHttpHeaders.h>
#include <VessaNetwork/VHttpMultiPart.h>

#include <memory>

namespace VessaOpenApiCommon {

class VOAIHttpRequestInputPrivate {
public:
    // The record of an input, for request construction.
    static VOAIHttpRequestInputPrivate* of(VOAIHttpRequestInput& input) { return input.d; }
    static const VOAIHttpRequestInputPrivate* of(const VOAIHttpRequestInput& input) { return input.d; }

    // Deletes the body held before, if any.
    void replaceMultiPart(VHttpMultiPart* body) { multiPart.reset(body); }

    bool isFormData = false;
    VOAIHttpRequestInput::VariableLayout variableLayout = VOAIHttpRequestInput::Unset;
    std::unique_ptr<VHttpMultiPart> multiPart;
    VHttpHeaders headers;
    VString urlString;
    VString httpMethod = VString("GET");
    VByteArray requestBody;
    // Form variables added under UrlEncodedBody, already form-encoded, in order.
    VUrlQuery urlQuery;
    // Form variables added under any other layout, in name order.
    VMap<VString, VString> variables;
    VMap<VString, VString> fieldMimeTypes;
    VList<VOAIHttpFileElement> files;
};

} // namespace VessaOpenApiCommon
