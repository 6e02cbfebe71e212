// What a generated operation delivers: VOAIResult<T, E>, the outcome of one call with its status,
// headers and raw body always there, the decoded success value and, for an error status the
// description types, the decoded error body. VOAIResponseCase lists the responses of an operation
// (status code, range such as "2XX", or "default") with the form of their bodies; the body of the
// case that a status selects is decoded into the value (success cases) or the error (the others).
// An operation with several success or error types uses a std::variant for T or E, and each case
// names its alternative.
// Thread-safety: value types; a result is delivered in the thread of the API object.
#pragma once

#include <VessaOpenApiCommon/VOAIContainerConversions.h>
#include <VessaOpenApiCommon/VOAIExport.h>
#include <VessaOpenApiCommon/VOAIHttpFileElement.h>

#include <VessaCore/VByteArray.h>
#include <VessaCore/VJsonValue.h>
#include <VessaCore/VString.h>
#include <VessaNetwork/VHttpHeaders.h>
#include <VessaNetwork/VNetworkReply.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>

namespace VessaOpenApiCommon {

// The value of a response without a body.
struct VOAINoContent {
    friend bool operator==(VOAINoContent, VOAINoContent) { return true; }
};

// How a response body (or a request body) is read: not at all, as JSON, as text, as bytes, or
// saved as a file in the API object's working directory while it arrives (a file case's reply
// keeps at most 1 MiB waiting in memory; the bytes are decoded and written as they come).
enum class VOAIBodyFormat : std::uint8_t { None, Json, Text, Binary, File };

// One response of an operation's description.
struct VOAIResponseCase {
    enum Slot : std::uint8_t { Value, Error };

    // A status code ("200"), a range ("2XX", either case of X) or "default".
    std::string_view status;
    VOAIBodyFormat format = VOAIBodyFormat::None;
    // Success cases fill the result's value, the others its error.
    Slot slot = Error;
    // For a std::variant value or error type: the alternative this case decodes into.
    int alternative = 0;

    // Codes and ranges of 2xx are success cases; every other one, "default" included, an error case.
    constexpr VOAIResponseCase(std::string_view status, VOAIBodyFormat format = VOAIBodyFormat::None,
                               int alternative = 0)
        : status(status), format(format), slot(!status.empty() && status[0] == '2' ? Value : Error),
          alternative(alternative) {}
    constexpr VOAIResponseCase(std::string_view status, VOAIBodyFormat format, Slot slot, int alternative = 0)
        : status(status), format(format), slot(slot), alternative(alternative) {}
};

// The case a status selects: the exact code, else its range, else "default"; for a 2xx status
// that none of them covers, the first success case. Null when nothing fits.
VOAI_EXPORT const VOAIResponseCase* matchResponse(std::span<const VOAIResponseCase> cases, int httpStatus);

// Everything of a result but the typed values.
struct VOAI_EXPORT VOAIResponse {
    enum Outcome : std::uint8_t {
        // A success case (or, when the operation lists none that fits, a 2xx status) whose body decoded.
        Succeeded,
        // The server answered with a status that is not a success case; `error` holds the body when
        // the case has a schema and the body decoded.
        HttpError,
        // The exchange failed (connection, TLS, timeout, protocol); see networkError.
        NetworkError,
        // Cancelled through VOAICall::cancel (or the transport went away).
        Cancelled,
        // A success status whose body does not decode into the description's type, or a body of any
        // status whose content codings did not decode whole (cut short, corrupt, over the size
        // limit, an unknown coding).
        InvalidResponse,
        // The request could not be built or started; nothing was sent.
        NotSent,
    };

    Outcome outcome = NotSent;
    VNetworkReply::NetworkError networkError = VNetworkReply::NoError;
    // 0 when no response arrived.
    int httpStatus = 0;
    // The response's header fields, lower-case names, in the order received.
    VHttpHeaders headers;
    // The body with its content codings undone, whatever the outcome; empty for a file case,
    // whose body went into the file as it arrived.
    VByteArray body;
    // Empty on success; otherwise the operation's name and what went wrong. Never holds a
    // credential, a query value or a part of the body.
    VString errorString;
    // Requests sent for the call: 1 unless it was retried (VOAIBaseApi::setRetryPolicy); 0 when
    // nothing could be sent.
    int attempts = 0;

    bool isSuccess() const { return outcome == Succeeded; }
    explicit operator bool() const { return isSuccess(); }
};

template <typename T, typename E = VOAINoContent> struct VOAIResult : VOAIResponse {
    using ValueType = T;
    using ErrorType = E;

    // The decoded body of a success case; default-constructed otherwise.
    T value{};
    // The decoded body of an error case that has one.
    std::optional<E> error;
};

template <typename R> using VOAICallback = std::function<void(const R&)>;

// The body of the response case that a status selected, ready for decoding.
struct VOAI_EXPORT VOAIResponseContent {
    const VOAIResponseCase* matched = nullptr;
    const VByteArray* body = nullptr;
    // The parsed body of a JSON case; undefined otherwise.
    VJsonValue json{VJsonValue::Undefined};
    // The saved body of a file case.
    std::optional<VOAIHttpFileElement> file;

    VOAIBodyFormat format() const { return matched ? matched->format : VOAIBodyFormat::None; }
    int alternative() const { return matched ? matched->alternative : 0; }
    // The body as UTF-8 text.
    VString text() const;
};

// ---- Decoding a selected body into the value or error ----------------------------------------
// True when the body fits. A None case fits every type and leaves the target as it is.

VOAI_EXPORT bool decodeResponseBody(VOAINoContent& value, const VOAIResponseContent& content);
// A file case gives the saved file; any other body is saved nowhere and does not fit.
VOAI_EXPORT bool decodeResponseBody(VOAIHttpFileElement& value, const VOAIResponseContent& content);
// Binary and text cases give the bytes; a JSON case a Base64 string.
VOAI_EXPORT bool decodeResponseBody(VByteArray& value, const VOAIResponseContent& content);
// Text and binary cases give the text (an empty body included); a JSON case a JSON string.
VOAI_EXPORT bool decodeResponseBody(VString& value, const VOAIResponseContent& content);
// A JSON case gives the parsed value; text and binary cases a JSON string of the text.
VOAI_EXPORT bool decodeResponseBody(VJsonValue& value, const VOAIResponseContent& content);

// Models, lists, maps, numbers, enumerations, sum types: JSON through fromJsonValue, text through
// fromStringValue where the type has one.
template <typename T> bool decodeResponseBody(T& value, const VOAIResponseContent& content) {
    switch (content.format()) {
    case VOAIBodyFormat::None:
        return true;
    case VOAIBodyFormat::Json:
        if constexpr (requires { fromJsonValue(value, content.json); })
            return fromJsonValue(value, content.json);
        else
            return false;
    case VOAIBodyFormat::Text:
        if constexpr (requires { fromStringValue(content.text(), value); })
            return fromStringValue(content.text(), value);
        else
            return false;
    default:
        return false;
    }
}

// The alternative the case names.
template <typename... A>
bool decodeResponseBody(std::variant<A...>& value, const VOAIResponseContent& content) {
    using Decoder = bool (*)(std::variant<A...>&, const VOAIResponseContent&);
    static constexpr Decoder decoders[] = {+[](std::variant<A...>& v, const VOAIResponseContent& c) {
        return decodeResponseBody(v.template emplace<A>(), c);
    }...};
    const int alternative = content.alternative();
    if (alternative < 0 || alternative >= static_cast<int>(sizeof...(A)))
        return false;
    return decoders[alternative](value, content);
}

namespace detail {
// Turns a delivered success into InvalidResponse, with its error text.
VOAI_EXPORT void markInvalidResponse(VOAIResponse& response, const VString& operation);

// Decodes the selected body into a typed result: the value of a success case (an InvalidResponse
// when it does not fit), the error of an error case (absent when it does not fit).
template <typename T, typename E>
void decodeResult(VOAIResult<T, E>& result, const VOAIResponseContent& content, const VString& operation) {
    if (!content.matched)
        return;
    if (content.matched->slot == VOAIResponseCase::Value) {
        if (result.outcome == VOAIResponse::Succeeded && !decodeResponseBody(result.value, content))
            markInvalidResponse(result, operation);
    } else if (result.outcome == VOAIResponse::HttpError && content.format() != VOAIBodyFormat::None) {
        if (!decodeResponseBody(result.error.emplace(), content))
            result.error.reset();
    }
}
} // namespace detail

} // namespace VessaOpenApiCommon
