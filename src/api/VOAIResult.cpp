// Response cases and the decoding of the selected body into the types that are not decoded as
// JSON values.
#include <VessaOpenApiCommon/VOAIResult.h>

#include <charconv>

namespace VessaOpenApiCommon {

namespace {

// "2XX" covers 200 to 299; either case of X.
bool coversRange(std::string_view pattern, int status) {
    // Exactly three characters, the last two an X each, so a plain code such as "200" is not a
    // range.
    if (pattern.size() != 3 || (pattern[1] != 'X' && pattern[1] != 'x') ||
        (pattern[2] != 'X' && pattern[2] != 'x'))
        return false;
    // For "4XX" and 404, 404 / 100 is 4 and '4' - '0' is 4, so it matches; 500 gives 5 and does
    // not.
    return pattern[0] >= '1' && pattern[0] <= '5' && status / 100 == pattern[0] - '0';
}

// The whole pattern has to be a number. Parsing "2XX" stops at the X, before the end, and
// "default" has no digits at all, so neither is taken for a code.
bool isCode(std::string_view pattern, int status) {
    int code = 0;
    const auto [end, error] = std::from_chars(pattern.data(), pattern.data() + pattern.size(), code);
    return error == std::errc() && end == pattern.data() + pattern.size() && code == status;
}

} // namespace

// The passes run from the most specific to the least, so the order of the cases matters only
// within a pass: for 201, "201" wins over an earlier "2XX". The result points into `cases` and is
// valid only as long as they are.
const VOAIResponseCase* matchResponse(std::span<const VOAIResponseCase> cases, int httpStatus) {
    for (const VOAIResponseCase& c : cases)
        if (isCode(c.status, httpStatus))
            return &c;
    for (const VOAIResponseCase& c : cases)
        if (coversRange(c.status, httpStatus))
            return &c;
    // A success status is read as the operation's success before its "default" (which usually
    // describes errors).
    if (httpStatus >= 200 && httpStatus < 300)
        for (const VOAIResponseCase& c : cases)
            if (c.slot == VOAIResponseCase::Value)
                return &c;
    for (const VOAIResponseCase& c : cases)
        if (c.status == "default")
            return &c;
    // Nothing describes this status; callers have to handle null.
    return nullptr;
}

VString VOAIResponseContent::text() const {
    return body ? VString::fromUtf8(*body) : VString();
}

// Succeeds whatever the body holds, since nothing is taken from it.
bool decodeResponseBody(VOAINoContent&, const VOAIResponseContent&) {
    return true;
}

// Accepts only a body that was received as a file. No body at all counts as success and leaves
// `value` as it was, as in the overloads below.
bool decodeResponseBody(VOAIHttpFileElement& value, const VOAIResponseContent& content) {
    switch (content.format()) {
    case VOAIBodyFormat::None:
        return true;
    case VOAIBodyFormat::File:
        if (!content.file)
            return false;
        value = *content.file;
        return value.isSet();
    default:
        return false;
    }
}

// Text and binary bodies are taken byte for byte, whereas a JSON body must be a string holding
// base64, which is decoded.
bool decodeResponseBody(VByteArray& value, const VOAIResponseContent& content) {
    switch (content.format()) {
    case VOAIBodyFormat::None:
        return true;
    case VOAIBodyFormat::Json:
        return fromJsonValue(value, content.json);
    case VOAIBodyFormat::Text:
    case VOAIBodyFormat::Binary:
        value = content.body ? *content.body : VByteArray();
        return true;
    case VOAIBodyFormat::File:
        if (!content.file)
            return false;
        value = content.file->loadFromLocalFile();
        return true;
    }
    return false;
}

// A JSON body has to be a string: 42 is refused here, although the same characters in a text body
// are accepted.
bool decodeResponseBody(VString& value, const VOAIResponseContent& content) {
    switch (content.format()) {
    case VOAIBodyFormat::None:
        return true;
    case VOAIBodyFormat::Json:
        return fromJsonValue(value, content.json);
    case VOAIBodyFormat::Text:
    case VOAIBodyFormat::Binary:
        value = content.text();
        return true;
    case VOAIBodyFormat::File:
        return false;
    }
    return false;
}

// A JSON null is a valid result and is stored; only an undefined value fails. Text that was not
// received as JSON becomes a JSON string.
bool decodeResponseBody(VJsonValue& value, const VOAIResponseContent& content) {
    switch (content.format()) {
    case VOAIBodyFormat::None:
        return true;
    case VOAIBodyFormat::Json:
        // Undefined: the body did not parse.
        if (content.json.isUndefined())
            return false;
        value = content.json;
        return true;
    case VOAIBodyFormat::Text:
    case VOAIBodyFormat::Binary:
        value = VJsonValue(content.text());
        return true;
    case VOAIBodyFormat::File:
        return false;
    }
    return false;
}

namespace detail {

// Changes only the outcome and the message; the HTTP status stays in the response, so a caller can
// still see that, say, a 200 arrived.
void markInvalidResponse(VOAIResponse& response, const VString& operation) {
    response.outcome = VOAIResponse::InvalidResponse;
    response.errorString = operation + ": the response body does not match the description (HTTP " +
                           VString::number(response.httpStatus) + ")";
}

} // namespace detail

} // namespace VessaOpenApiCommon
