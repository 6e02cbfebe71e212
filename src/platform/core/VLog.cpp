/*
 * Collects message text and hands each finished message to one process-wide handler. A VDebug
 * gathers streamed items in m_text and delivers them from its destructor, while the printf-style
 * functions format their whole text first. Both routes end in vMessage, which loads the current
 * handler from an atomic and calls it with the type, a default context and the text. Until another
 * handler is installed, messages go to stderr with a label.
 */
#include <VessaCore/VLog.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

void defaultHandler(VMsgType type, const VMessageLogContext&, const VString& message) {
    const char* label = type == VMsgType::Debug     ? "debug"
                        : type == VMsgType::Warning ? "warning"
                                                    : "critical";
    const VByteArray text = message.toUtf8();
    // The message is an argument and not the format, so a percent sign in it prints as it stands.
    std::fprintf(stderr, "%s: %s\n", label, text.constData());
}

// Never null: it starts with the default, and vInstallMessageHandler swaps null for the default,
// so vMessage can call it untested.
std::atomic<VMessageHandler> g_handler{&defaultHandler};

// A string item: double quotes, with quotes, backslashes and control characters escaped.
VString quoted(std::u16string_view text) {
    VString out;
    out.reserve(static_cast<std::ptrdiff_t>(text.size()) + 2);
    out.append(u'"');
    for (const char16_t c : text) {
        switch (c) {
        case '"':
            out.append(u"\\\"");
            break;
        case '\\':
            out.append(u"\\\\");
            break;
        case '\n':
            out.append(u"\\n");
            break;
        case '\r':
            out.append(u"\\r");
            break;
        case '\t':
            out.append(u"\\t");
            break;
        default:
            // Here c is at most 0x7F, so two hex digits suffice: 0x1B becomes \x1b, four
            // characters and a terminator in the buffer of eight.
            if (c < 0x20 || c == 0x7F) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\x%02x", static_cast<unsigned>(c));
                out.append(buffer);
            } else {
                out.append(c);
            }
        }
    }
    out.append(u'"');
    return out;
}

// Formats in two passes, one to measure and one to write. Each pass uses up a va_list, so the
// first works on a copy.
VString vformat(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A formatting error (negative length) ends up like an empty result.
    if (length <= 0)
        return {};
    // vsnprintf also writes a terminating zero: "n=%d" with 5 has length 3, needs 4 bytes, and is
    // cut back to 3 below.
    std::string buffer(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    buffer.resize(static_cast<std::size_t>(length));
    return VString::fromUtf8(buffer);
}

} // namespace

// Returns the handler that was active, so a caller can put it back later; null brings back the
// default.
VMessageHandler vInstallMessageHandler(VMessageHandler handler) {
    return g_handler.exchange(handler ? handler : &defaultHandler);
}

void vMessage(VMsgType type, const VString& message) {
    const VMessageLogContext context;
    g_handler.load()(type, context, message);
}

VDebug::~VDebug() {
    vMessage(m_type, m_text);
}

// The blank goes before each item but the first, so none trails. An empty item counts too: ""
// followed by "x" gives " x" when m_space is set.
void VDebug::separate() {
    if (m_started && m_space)
        m_text.append(u' ');
    m_started = true;
}

VDebug& VDebug::writeItem(const VString& text) {
    separate();
    m_text.append(text);
    return *this;
}

VDebug& VDebug::operator<<(const char* text) {
    return writeItem(VString::fromUtf8(text ? text : ""));
}

VDebug& VDebug::operator<<(std::string_view text) {
    return writeItem(VString::fromUtf8(text));
}

// Quoting applies to VString and VByteArray items; plain C strings and string views are written as
// they are.
VDebug& VDebug::operator<<(const VString& text) {
    return writeItem(m_quote ? quoted(text.view()) : text);
}

VDebug& VDebug::operator<<(const VByteArray& bytes) {
    const VString text = VString::fromUtf8(bytes);
    return writeItem(m_quote ? quoted(text.view()) : text);
}

VDebug& VDebug::operator<<(char c) {
    // Going through unsigned char keeps byte 0xE9 at U+00E9; a signed char would be sign-extended
    // to 0xFFE9.
    return writeItem(VString(static_cast<char16_t>(static_cast<unsigned char>(c))));
}

VDebug& VDebug::operator<<(bool b) {
    return writeItem(b ? "true" : "false");
}

VDebug& VDebug::operator<<(int n) {
    return writeItem(VString::number(n));
}

VDebug& VDebug::operator<<(long n) {
    return writeItem(VString::number(static_cast<std::int64_t>(n)));
}

VDebug& VDebug::operator<<(long long n) {
    return writeItem(VString::number(static_cast<std::int64_t>(n)));
}

VDebug& VDebug::operator<<(unsigned n) {
    return writeItem(VString::number(static_cast<std::uint64_t>(n)));
}

VDebug& VDebug::operator<<(unsigned long n) {
    return writeItem(VString::number(static_cast<std::uint64_t>(n)));
}

VDebug& VDebug::operator<<(unsigned long long n) {
    return writeItem(VString::number(static_cast<std::uint64_t>(n)));
}

VDebug& VDebug::operator<<(double d) {
    return writeItem(VString::number(d));
}

VDebug& VDebug::operator<<(const void* p) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%p", p);
    return writeItem(buffer);
}

VDebug vDebug() {
    return VDebug(VMsgType::Debug);
}

VDebug vWarning() {
    return VDebug(VMsgType::Warning);
}

VDebug vCritical() {
    return VDebug(VMsgType::Critical);
}

// A macro because va_start must run in the variadic function itself, whose last named parameter
// has to be called format.
#define VESSA_PRINTF_MESSAGE(type)                                                                           \
    va_list args;                                                                                            \
    va_start(args, format);                                                                                  \
    const VString message = vformat(format, args);                                                           \
    va_end(args);                                                                                            \
    vMessage(type, message)

void vDebug(const char* format, ...) {
    VESSA_PRINTF_MESSAGE(VMsgType::Debug);
}

void vWarning(const char* format, ...) {
    VESSA_PRINTF_MESSAGE(VMsgType::Warning);
}

void vCritical(const char* format, ...) {
    VESSA_PRINTF_MESSAGE(VMsgType::Critical);
}
