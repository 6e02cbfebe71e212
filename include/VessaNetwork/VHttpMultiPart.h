// VHttpMultiPart: a multipart body (RFC 2046, multipart/form-data per RFC 7578) made of parts
// kept in the order added; device bodies are read only when the request is sent. VHttpPart is
// one part: its header fields and a byte-array or device body.
// Thread-safety: a multipart body and its devices are used in one thread, the one sending it.
#pragma once

#include <VessaCore/VByteArray.h>
#include <VessaCore/VContainers.h>
#include <VessaCore/VGlobal.h>
#include <VessaCore/VIODevice.h>
#include <VessaCore/VObject.h>
#include <VessaCore/VPointer.h>
#include <VessaCore/VString.h>
#include <VessaNetwork/VHttpHeaders.h>

#include <cstdint>
#include <string_view>

class VESSA_EXPORT VHttpPart {
public:
    VHttpPart() = default;

    // The part's header fields, written in order before its body.
    const VHttpHeaders& headers() const { return m_headers; }
    // Replaces or appends a field; false, and nothing changed, for an invalid name or value.
    bool setRawHeader(VAnyStringView name, VAnyStringView value) {
        return m_headers.replaceOrAppend(name, value);
    }

    // A byte-array body (drops a device body).
    void setBody(const VByteArray& body);
    // A device body, read from the position it has when the request is sent (drops a byte-array
    // body). Not owned: parent it to the multipart body to tie its lifetime.
    void setBodyDevice(VIODevice* device);
    const VByteArray& body() const { return m_body; }
    VIODevice* bodyDevice() const { return m_device.data(); }
    bool hasBodyDevice() const { return m_hasDevice; }

    // The Content-Disposition value of a form field: form-data; name="..." and, with a file name,
    // filename="...". In both quoted strings '"', '\', CR and LF are percent-encoded (%22, %5C,
    // %0D, %0A), as browsers write them, and other text is UTF-8 as is; when the file name holds
    // any of those or a non-ASCII character, filename*=UTF-8''<percent-encoded> (RFC 8187) follows
    // with the exact name.
    static VByteArray formDataDisposition(VAnyStringView name, VAnyStringView fileName = VAnyStringView());

private:
    VHttpHeaders m_headers;
    VByteArray m_body;
    VPointer<VIODevice> m_device;
    bool m_hasDevice = false;
};

// Owns the objects parented to it (typically the files its parts read). The boundary is random
// (from VUuid) unless set.
class VESSA_EXPORT VHttpMultiPart : public VObject {
    V_OBJECT
public:
    // `subtype` is the part after "multipart/" ("form-data", "mixed", ...).
    explicit VHttpMultiPart(VObject* parent = nullptr);
    explicit VHttpMultiPart(const VByteArray& subtype, VObject* parent = nullptr);
    ~VHttpMultiPart() override;

    void append(const VHttpPart& part) { m_parts.push_back(part); }
    const VList<VHttpPart>& parts() const { return m_parts; }
    std::ptrdiff_t count() const { return static_cast<std::ptrdiff_t>(m_parts.size()); }

    VByteArray subtype() const { return m_subtype; }
    VByteArray boundary() const { return m_boundary; }
    // 1 to 70 characters of RFC 2046's bchars, not ending in a space; false, and nothing changed,
    // otherwise.
    bool setBoundary(const VByteArray& boundary);
    // "multipart/<subtype>; boundary=<boundary>".
    VByteArray contentType() const;
    // The Content-Type a request with this body is sent with when it asks for `requested`: a type
    // that is not multipart/* (or none) is replaced by contentType(), a multipart type keeps its
    // other parameters and gets this body's boundary.
    VByteArray contentTypeFor(std::string_view requested) const;

    // The body's size in bytes as it would be sent now, devices read from their current
    // positions; -1 when a device has no known size (sequential, closed or gone).
    std::int64_t size() const;

private:
    VList<VHttpPart> m_parts;
    VByteArray m_subtype;
    VByteArray m_boundary;
};
