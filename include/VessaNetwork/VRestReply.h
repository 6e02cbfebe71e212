// VRestReply: a light view of a VNetworkReply (or of none) with the status helpers and body
// readers that response handling needs.
// Thread-safety: used in the thread of the reply.
#pragma once

#include <VessaCore/VByteArray.h>
#include <VessaCore/VGlobal.h>
#include <VessaCore/VJsonDocument.h>
#include <VessaCore/VPointer.h>
#include <VessaCore/VString.h>
#include <VessaNetwork/VHttpHeaders.h>
#include <VessaNetwork/VNetworkReply.h>

#include <optional>

// Does not own the reply; reads as wrapping none once the reply has been destroyed. Copies view
// the same reply.
class VESSA_EXPORT VRestReply {
public:
    VRestReply() = default;
    explicit VRestReply(VNetworkReply* reply) : m_reply(reply) {}

    VNetworkReply* networkReply() const { return m_reply.data(); }

    // Finished without transport error and with a 2xx status.
    bool isSuccess() const;
    // Status 2xx, whatever the state.
    bool isHttpStatusSuccess() const;
    // Finished with a transport error (a non-2xx status is not one).
    bool hasError() const;
    int httpStatus() const;                    // 0 without a reply or response
    VNetworkReply::NetworkError error() const; // UnknownNetworkError without a reply
    VString errorString() const;
    // The reply's header collection; empty without a reply.
    VHttpHeaders headers() const;

    // The body received so far (and removes it from the reply); empty without a reply.
    VByteArray readBody();
    // The body as text: UTF-8 unless the Content-Type names another charset the platform reads
    // (ISO-8859-1 / US-ASCII); malformed UTF-8 becomes U+FFFD.
    VString readText();
    // The body parsed as JSON; empty when it does not parse (see *error) or without a reply.
    std::optional<VJsonDocument> readJson(VJsonParseError* error = nullptr);

private:
    VPointer<VNetworkReply> m_reply;
};
