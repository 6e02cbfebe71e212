// Multipart form bodies with arbitrary field names, file names, MIME types, extra headers and
// bodies: building and rendering never crash, every part's head is exactly its boundary line, one
// line per header and the empty line (no name can break a header line), and the body's announced
// size is the number of bytes it renders.
#include "FuzzInput.h"

#include "platform/network/VBodySource_p.h"

#include <VessaNetwork/VFormDataBuilder.h>
#include <VessaNetwork/VHttpMultiPart.h>

#include <memory>
#include <string>

static VByteArray bytesOf(std::string_view s) {
    return VByteArray(s.data(), static_cast<std::ptrdiff_t>(s.size()));
}

static std::ptrdiff_t countLines(const VByteArray& head) {
    std::ptrdiff_t n = 0;
    const std::string_view v = head.view();
    for (std::size_t at = v.find("\r\n"); at != std::string_view::npos; at = v.find("\r\n", at + 2))
        ++n;
    return n;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    VFormDataBuilder builder;
    for (int parts = 0; parts < 8 && !in.empty(); ++parts) {
        const std::uint8_t flags = in.byte();
        const VString name = VString::fromUtf8(bytesOf(in.piece()));
        const VString fileName = VString::fromUtf8(bytesOf(in.piece()));
        const VString mimeType = VString::fromUtf8(bytesOf(in.piece()));
        auto part = builder.part(name);
        if (flags & 1) {
            const VString headerName = VString::fromUtf8(bytesOf(in.piece()));
            const VString headerValue = VString::fromUtf8(bytesOf(in.piece()));
            (void)part.setHeader(headerName, headerValue);
        }
        part.setBody(bytesOf(in.piece()), (flags & 2) ? VAnyStringView(fileName) : VAnyStringView(),
                     (flags & 4) ? VAnyStringView(mimeType) : VAnyStringView());
    }

    std::unique_ptr<VHttpMultiPart> multiPart(builder.buildMultiPart());
    if (!multiPart)
        return 0;
    (void)multiPart->contentType();
    const VByteArray boundary = multiPart->boundary();
    FUZZ_CHECK(!boundary.isEmpty());
    for (const VHttpPart& part : multiPart->parts()) {
        const VByteArray head = Vessa::detail::renderPartHead(part, boundary);
        FUZZ_CHECK(countLines(head) == part.headers().size() + 2);
        FUZZ_CHECK(part.headers().contains(VHttpHeaders::WellKnownHeader::ContentDisposition));
    }

    VString error;
    const std::unique_ptr<Vessa::detail::VBodySource> source =
        Vessa::detail::makeMultiPartSource(multiPart.get(), &error);
    FUZZ_CHECK(source != nullptr);
    std::string rendered;
    char buffer[4096];
    for (;;) {
        const std::int64_t n = source->read(buffer, sizeof buffer);
        FUZZ_CHECK(n >= 0);
        if (n == 0)
            break;
        rendered.append(buffer, static_cast<std::size_t>(n));
    }
    FUZZ_CHECK(source->size() == static_cast<std::int64_t>(rendered.size()));
    FUZZ_CHECK(multiPart->size() == source->size());
    return 0;
}
