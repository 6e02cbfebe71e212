/*
 * Composes the text that frames a multipart body: a form part's disposition, the boundary, the
 * content type that announces it, and the total length. A part holds either bytes or a device, and
 * its last body setter decides which. The boundary is shared state: the content type names it and
 * size() counts it with the part heads, so changing it makes earlier results stale.
 */
#include <VessaNetwork/VHttpMultiPart.h>

#include <VessaCore/VUuid.h>

#include "VBodySource_p.h"
#include "VHttpFieldText_p.h"

#include <cstring>

namespace {

// Characters a quoted-string may not hold as they are, and '%' kept literal: C0 controls but
// HTAB, DEL, '"' and '\'.
bool needsEscape(unsigned char c) {
    return (c < 0x20 && c != '\t') || c == 0x7f || c == '"' || c == '\\';
}

void appendEscaped(VByteArray& out, std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned char c : text) {
        if (needsEscape(c)) {
            // Two hex digits per byte: '"' (0x22) becomes %22 and a line feed %0A, so neither can
            // end the quoted string or the header line.
            out.append('%').append(hex[c >> 4]).append(hex[c & 15]);
        } else {
            out.append(static_cast<char>(c));
        }
    }
}

// RFC 8187 attr-char.
bool isAttrChar(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("!#$&+-.^_`|~", c) != nullptr;
}

bool isBoundaryChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("'()+_,-./:=? ", c) != nullptr;
}

} // namespace

void VHttpPart::setBody(const VByteArray& body) {
    m_body = body;
    m_device = nullptr;
    m_hasDevice = false;
}

void VHttpPart::setBodyDevice(VIODevice* device) {
    m_body.clear();
    m_device = device;
    // Kept apart from the pointer so that a part with a null device still counts as a device part;
    // size() then answers -1 instead of counting an empty body.
    m_hasDevice = true;
}

VByteArray VHttpPart::formDataDisposition(VAnyStringView name, VAnyStringView fileName) {
    VByteArray out("form-data; name=\"");
    appendEscaped(out, name.toUtf8().view());
    out.append('"');
    if (!fileName.isEmpty()) {
        const VByteArray file = fileName.toUtf8();
        out.append("; filename=\"");
        appendEscaped(out, file.view());
        out.append('"');
        // Turns false when the quoted form alone may not carry the name faithfully. é.txt then
        // gets a second parameter, filename*=UTF-8''%C3%A9.txt, beside the plain filename with its
        // raw UTF-8 bytes.
        bool exact = true;
        for (unsigned char c : file.view())
            if (c >= 0x80 || needsEscape(c))
                exact = false;
        if (!exact) {
            static const char hex[] = "0123456789ABCDEF";
            out.append("; filename*=UTF-8''");
            for (unsigned char c : file.view()) {
                if (isAttrChar(c))
                    out.append(static_cast<char>(c));
                else
                    out.append('%').append(hex[c >> 4]).append(hex[c & 15]);
            }
        }
    }
    return out;
}

const VMetaObject VHttpMultiPart::staticMetaObject{
    "VHttpMultiPart", &VObject::staticMetaObject, {}, &VHttpMultiPart::staticMetaCall};
void VHttpMultiPart::staticMetaCall(VObject*, VMetaObject::Call, int, void**) {}
V_OBJECT_IMPLEMENT(VHttpMultiPart, VObject)

VHttpMultiPart::VHttpMultiPart(VObject* parent) : VHttpMultiPart(VByteArray("form-data"), parent) {}

VHttpMultiPart::VHttpMultiPart(const VByteArray& subtype, VObject* parent)
    : VObject(parent), m_subtype(subtype.isEmpty() ? VByteArray("form-data") : subtype),
      m_boundary(VByteArray("vessa-") + VUuid::createUuid().toByteArray(VUuid::Id128)) {}

VHttpMultiPart::~VHttpMultiPart() = default;

bool VHttpMultiPart::setBoundary(const VByteArray& boundary) {
    // The multipart standard allows at most 70 characters and no space at the end. A refused
    // boundary leaves the current one in place.
    if (boundary.isEmpty() || boundary.size() > 70 || boundary.back() == ' ')
        return false;
    for (char c : boundary)
        if (!isBoundaryChar(c))
            return false;
    m_boundary = boundary;
    return true;
}

VByteArray VHttpMultiPart::contentTypeFor(std::string_view requested) const {
    using Vessa::detail::fieldTrimmed;
    using Vessa::detail::startsWithIgnoreCase;
    const VByteArray own = contentType();
    const std::string_view mainType = fieldTrimmed(requested.substr(0, requested.find(';')));
    // 10 is the length of "multipart/": a bare multipart/ without a subtype gets the object's own
    // type, as text/plain does.
    if (!startsWithIgnoreCase(mainType, "multipart/") || mainType.size() == 10)
        return own;
    VByteArray out(mainType);
    const std::size_t semicolon = requested.find(';');
    std::string_view rest =
        semicolon == std::string_view::npos ? std::string_view() : requested.substr(semicolon + 1);
    while (!rest.empty()) {
        const std::size_t next = rest.find(';');
        const std::string_view param = fieldTrimmed(rest.substr(0, next));
        rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
        // The requested boundary is dropped because the body is framed with m_boundary:
        // "multipart/mixed; boundary=x; a=b" gives "multipart/mixed; a=b", followed by the
        // object's own boundary.
        if (param.empty() || startsWithIgnoreCase(param, "boundary="))
            continue;
        out.append("; ").append(param);
    }
    const std::ptrdiff_t at = own.indexOf("; boundary=");
    out.append(own.mid(at));
    return out;
}

VByteArray VHttpMultiPart::contentType() const {
    VByteArray out("multipart/");
    out.append(m_subtype).append("; boundary=");
    bool token = true;
    for (char c : m_boundary)
        if (std::strchr("'()+_,-.", c) == nullptr &&
            !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            token = false;
    if (token)
        out.append(m_boundary);
    else
        out.append('"').append(m_boundary).append('"');
    return out;
}

std::int64_t VHttpMultiPart::size() const {
    std::int64_t total = 0;
    for (const VHttpPart& part : m_parts) {
        total += Vessa::detail::renderPartHead(part, m_boundary).size() + 2;
        if (part.hasBodyDevice()) {
            VIODevice* device = part.bodyDevice();
            // -1 stands for a length that cannot be told beforehand; one such part makes the whole
            // size unknown.
            if (!device || device->isSequential() || (device->isOpen() && !device->isReadable()))
                return -1;
            // An open device counts from its position: 100 bytes at position 30 add 70, and a
            // position past the end adds 0. A closed one counts whole.
            total += std::max<std::int64_t>(0, device->size() - (device->isOpen() ? device->pos() : 0));
        } else {
            total += part.body().size();
        }
    }
    return total + Vessa::detail::renderClosing(m_boundary).size();
}
