// Internal: request bodies that the transport reads piece by piece while sending — one device, or
// the wire form of a multipart body with its devices. Nothing is read before the request goes.
// Thread-safety: the thread of the sending manager only.
#pragma once

#include <VessaCore/VByteArray.h>
#include <VessaCore/VIODevice.h>
#include <VessaCore/VString.h>
#include <VessaNetwork/VHttpMultiPart.h>

#include <cstdint>
#include <memory>

namespace Vessa::detail {

class VBodySource {
public:
    virtual ~VBodySource() = default;
    // Bytes in the body, -1 when unknown (sent with chunked transfer coding).
    virtual std::int64_t size() const = 0;
    // The number of bytes put into `data`, 0 at the end, -1 on failure (see errorString()).
    virtual std::int64_t read(char* data, std::int64_t maxSize) = 0;
    // Back to the first byte, for sending the body again; false when the source cannot.
    virtual bool rewind() = 0;
    const VString& errorString() const { return m_error; }

protected:
    VString m_error;
};

// Reads the device from the position it has now; opens it read-only when it is closed. Null, with
// *error set, when the device is gone or cannot be read.
std::unique_ptr<VBodySource> makeDeviceSource(VIODevice* device, VString* error);
// The multipart body's wire form; its devices are prepared as makeDeviceSource does.
std::unique_ptr<VBodySource> makeMultiPartSource(VHttpMultiPart* multiPart, VString* error);

// "--boundary" CRLF, the part's header fields (names in their usual capitalisation) and the empty
// line that ends them.
VByteArray renderPartHead(const VHttpPart& part, const VByteArray& boundary);
// Each part is its head, its body and CRLF; "--boundary--" CRLF closes the body.
VByteArray renderClosing(const VByteArray& boundary);

} // namespace Vessa::detail
