// Choosing the file name of a downloaded body from its Content-Disposition header (RFC 6266, with
// RFC 8187 extended values), reduced to one harmless path component.
#include "http/VOAIDispositionFilename_p.h"

#include <VessaOpenApiCommon/VOAIHttpRequest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace VessaOpenApiCommon {

namespace {

using Vessa::asciiLower;

// Where `needle` (lower case) first occurs in `haystack`, ignoring ASCII case; npos when absent.
std::size_t findIgnoreCase(std::string_view haystack, std::string_view needle) {
    const auto it = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(),
                                [](char h, char n) { return asciiLower(h) == n; });
    return it == haystack.end() ? std::string_view::npos : std::size_t(it - haystack.begin());
}

// Decoded bytes in the charset of an extended value; nothing for a charset outside the table or a
// byte count that the charset cannot have.
VString fromCharset(std::string_view charset, const VByteArray& bytes) {
    const auto size = static_cast<std::size_t>(bytes.size());
    if (Vessa::asciiEqualsIgnoreCase(charset, "iso-8859-1"))
        return VString::fromLatin1(bytes);
    if (Vessa::asciiEqualsIgnoreCase(charset, "utf-8"))
        return VString::fromUtf8(bytes);
    if (Vessa::asciiEqualsIgnoreCase(charset, "utf-16")) {
        if (size % 2 != 0)
            return {};
        // Code units in the machine's byte order; no byte-order mark is looked for.
        std::u16string units(size / 2, u'\0');
        std::memcpy(units.data(), bytes.constData(), size);
        return VString(std::move(units));
    }
    if (Vessa::asciiEqualsIgnoreCase(charset, "utf-32")) {
        if (size % 4 != 0 || size == 0) // memcpy into an empty vector's null data is undefined
            return {};
        std::vector<char32_t> points(size / 4);
        std::memcpy(points.data(), bytes.constData(), size);
        return VString::fromUcs4(points.data(), std::ptrdiff_t(points.size()));
    }
    return {};
}

// One path component that names nothing outside the directory it is put in and that common file
// systems and shells take literally.
VString sanitised(VString name) {
    const std::ptrdiff_t slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    if (slash >= 0) {
        if (slash == name.size() - 1)
            return {};
        name = name.mid(slash + 1);
    }
    const std::ptrdiff_t n = name.size();
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const char16_t c = name[i];
        if (c == u'.') {
            if (i + 1 < n && name[i + 1] == u'.') {
                name[i] = name[i + 1] = u'_';
                ++i;
            } else if (i == n - 1) {
                name[i] = u'_';
            }
            continue;
        }
        if (c < 0x20 || c == 0x7f || c == u'"' || c == u'*' || c == u':' || c == u'<' || c == u'>' ||
            c == u'?' || c == u'|' || c == u'~')
            name[i] = u'_';
    }
    return name;
}

} // namespace

VString VOAIHttpRequestWorker::decodeDispositionFilename(const VByteArray& raw, bool extended) {
    std::string_view value = Vessa::asciiTrimmed(raw.view());
    if (value == "\"")
        return {};
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);

    VString name;
    if (!extended) {
        name = VString::fromLatin1(VByteArray::fromPercentEncoding(value));
    } else {
        // charset ' language ' percent-encoded value
        const std::size_t first = value.find('\'');
        if (first == std::string_view::npos || first + 1 == value.size())
            return {};
        const std::size_t second = value.find('\'', first + 1);
        if (second == std::string_view::npos)
            return {};
        name = fromCharset(value.substr(0, first), VByteArray::fromPercentEncoding(value.substr(second + 1)));
    }
    return sanitised(std::move(name));
}

namespace detail {

DispositionFilename dispositionFilename(std::string_view value) {
    DispositionFilename result;
    bool firstItem = true;
    std::size_t start = 0;
    while (start <= value.size()) {
        std::size_t end = value.find(';', start);
        if (end == std::string_view::npos)
            end = value.size();
        const std::string_view item = value.substr(start, end - start);
        start = end + 1;

        if (firstItem) {
            result.temporary = !Vessa::asciiEqualsIgnoreCase(Vessa::asciiTrimmed(item), "attachment");
            firstItem = false;
        }
        if (const std::size_t at = findIgnoreCase(item, "filename*="); at != std::string_view::npos) {
            VString name =
                VOAIHttpRequestWorker::decodeDispositionFilename(VByteArray(item.substr(at + 10)), true);
            if (!name.isEmpty()) {
                result.fileName = std::move(name);
                break;
            }
        } else if (const std::size_t at = findIgnoreCase(item, "filename="); at != std::string_view::npos) {
            VString name =
                VOAIHttpRequestWorker::decodeDispositionFilename(VByteArray(item.substr(at + 9)), false);
            if (!name.isEmpty())
                result.fileName = std::move(name);
        }
    }
    return result;
}

} // namespace detail

} // namespace VessaOpenApiCommon
