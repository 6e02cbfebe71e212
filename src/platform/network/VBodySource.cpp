/*
 * Feeds request bodies to the transport in pieces, from one device or from a multipart body laid
 * out as alternating byte and device segments. The factory functions prepare the devices and work
 * out the total size before sending starts; read() then walks the data, and rewind() returns to
 * the start for another send. Both kinds of source use the same device span, which remembers where
 * its device stood and how much it promised. An error during preparation goes to the caller's
 * string, a later one into the source's own.
 */
#include "VBodySource_p.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace Vessa::detail {

namespace {

// One device's share of a body, from the position it had when the send began.
struct DeviceSpan {
    VPointer<VIODevice> device;
    std::int64_t start = 0;
    std::int64_t size = -1; // -1: read to the end
    std::int64_t done = 0;

    // Leaves an open device at its current position and opens a closed one for reading. Opening
    // has to precede the queries for position and size below.
    bool prepare(VIODevice* d, VString* error) {
        device = d;
        if (!d) {
            *error = VString("The body device is null");
            return false;
        }
        if (!d->isOpen() && !d->open(VIODevice::ReadOnly)) {
            *error = VString("Cannot open the body device: ") + d->errorString();
            return false;
        }
        if (!d->isReadable()) {
            *error = VString("The body device is not open for reading");
            return false;
        }
        // A 100-byte file standing at position 40 gives start 40 and size 60. A position past the
        // end gives size 0. A sequential device keeps size -1.
        if (!d->isSequential()) {
            start = d->pos();
            size = std::max<std::int64_t>(0, d->size() - start);
        }
        return true;
    }

    std::int64_t read(char* data, std::int64_t maxSize, VString* error) {
        VIODevice* d = device.data();
        if (!d) {
            *error = VString("The body device was destroyed while the request was being sent");
            return -1;
        }
        // Never reads past the announced size, even if the device has grown since. With size 60
        // and 50 done, a request for 4096 bytes becomes 10.
        if (size >= 0)
            maxSize = std::min(maxSize, size - done);
        if (maxSize <= 0)
            return 0;
        const std::int64_t n = d->read(data, maxSize);
        if (n < 0) {
            *error = VString("Cannot read the body device: ") + d->errorString();
            return -1;
        }
        // A finished span has already returned 0 above, so 0 from a device of known size means
        // that it ran short. For a device of unknown size, 0 is simply the end.
        if (n == 0 && size >= 0) {
            // Fewer bytes than announced in Content-Length: the request cannot be completed.
            *error = VString("The body device ended before its announced size");
            return -1;
        }
        done += n;
        return n;
    }

    bool rewind() {
        VIODevice* d = device.data();
        // Goes back to the recorded start, not to position 0. A sequential device cannot go back,
        // so its body can be sent only once.
        if (!d || d->isSequential() || !d->seek(start))
            return false;
        done = 0;
        return true;
    }
};

class DeviceSource final : public VBodySource {
public:
    DeviceSpan span;
    std::int64_t size() const override { return span.size; }
    std::int64_t read(char* data, std::int64_t maxSize) override {
        return span.read(data, maxSize, &m_error);
    }
    bool rewind() override { return span.rewind(); }
};

class MultiPartSource final : public VBodySource {
public:
    struct Segment {
        VByteArray bytes;
        bool isDevice = false;
        DeviceSpan device;
    };

    VPointer<VHttpMultiPart> multiPart;
    std::vector<Segment> segments;
    std::size_t current = 0;
    std::int64_t offset = 0; // within a byte segment
    std::int64_t total = 0;

    // Adjacent bytes are joined into one segment. In a body without devices, all heads, contents
    // and line ends therefore form a single segment.
    void addBytes(std::string_view bytes) {
        if (segments.empty() || segments.back().isDevice)
            segments.emplace_back();
        segments.back().bytes.append(bytes);
    }

    std::int64_t size() const override { return total; }

    // Fills the buffer from as many byte segments as fit, but returns after the first device read
    // that gives data. A result shorter than maxSize is therefore not the end; only 0 is.
    std::int64_t read(char* data, std::int64_t maxSize) override {
        // The devices belong to parts of the multipart object, so reading stops once that object
        // is gone, even if only bytes remain.
        if (!multiPart) {
            m_error = VString("The multipart body was destroyed while the request was being sent");
            return -1;
        }
        std::int64_t filled = 0;
        while (filled < maxSize && current < segments.size()) {
            Segment& s = segments[current];
            if (!s.isDevice) {
                const std::int64_t n = std::min(maxSize - filled, s.bytes.size() - offset);
                std::copy_n(s.bytes.constData() + offset, n, data + filled);
                filled += n;
                offset += n;
                if (offset == s.bytes.size()) {
                    ++current;
                    offset = 0;
                }
                continue;
            }
            const std::int64_t n = s.device.read(data + filled, maxSize - filled, &m_error);
            if (n < 0)
                return -1;
            if (n == 0) {
                // The device has reached its end, and the loop goes on with the bytes behind it.
                // Returning 0 here would end the whole body early.
                ++current;
                continue;
            }
            filled += n;
            // Hand over what the device gave; the next call goes on with it.
            break;
        }
        return filled;
    }

    bool rewind() override {
        // The position is reset only after every device has gone back; one that cannot makes the
        // whole body unrepeatable.
        for (Segment& s : segments)
            if (s.isDevice && !s.device.rewind())
                return false;
        current = 0;
        offset = 0;
        return true;
    }
};

// "content-disposition" -> "Content-Disposition".
void appendCapitalised(VByteArray& out, std::string_view name) {
    bool upper = true;
    for (char c : name) {
        if (upper && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        // A letter is raised only at the start or directly after a hyphen.
        upper = c == '-';
        out.append(c);
    }
}

} // namespace

VByteArray renderPartHead(const VHttpPart& part, const VByteArray& boundary) {
    VByteArray out;
    out.reserve(boundary.size() + 128);
    out.append("--").append(boundary).append("\r\n");
    const VHttpHeaders& headers = part.headers();
    for (std::ptrdiff_t i = 0; i < headers.size(); ++i) {
        appendCapitalised(out, headers.nameAt(i));
        out.append(": ").append(headers.valueAt(i)).append("\r\n");
    }
    out.append("\r\n");
    return out;
}

VByteArray renderClosing(const VByteArray& boundary) {
    return VByteArray("--").append(boundary).append("--\r\n");
}

std::unique_ptr<VBodySource> makeDeviceSource(VIODevice* device, VString* error) {
    auto source = std::make_unique<DeviceSource>();
    if (!source->span.prepare(device, error))
        return nullptr;
    return source;
}

std::unique_ptr<VBodySource> makeMultiPartSource(VHttpMultiPart* multiPart, VString* error) {
    auto source = std::make_unique<MultiPartSource>();
    source->multiPart = multiPart;
    if (!multiPart) {
        *error = VString("The multipart body is null");
        return nullptr;
    }
    const VByteArray boundary = multiPart->boundary();
    bool sizeKnown = true;
    std::int64_t total = 0;
    // The total must match the segments byte for byte. With boundary "b", a part without headers
    // holding "hi" takes 7 bytes of head, 2 of body and 2 of line end; the closing takes 7, which
    // makes 18.
    for (const VHttpPart& part : multiPart->parts()) {
        const VByteArray head = renderPartHead(part, boundary);
        source->addBytes(head);
        total += head.size();
        if (part.hasBodyDevice()) {
            MultiPartSource::Segment segment;
            segment.isDevice = true;
            if (!segment.device.prepare(part.bodyDevice(), error))
                return nullptr;
            // One device of unknown length makes the size of the whole body unknown, whatever the
            // other parts add.
            if (segment.device.size < 0)
                sizeKnown = false;
            else
                total += segment.device.size;
            source->segments.push_back(std::move(segment));
        } else {
            source->addBytes(part.body());
            total += part.body().size();
        }
        source->addBytes("\r\n");
        total += 2;
    }
    const VByteArray closing = renderClosing(boundary);
    // Joins the line end of the last part, or forms the only segment when there are no parts.
    source->addBytes(closing);
    total += closing.size();
    source->total = sizeKnown ? total : -1;
    return source;
}

} // namespace Vessa::detail
