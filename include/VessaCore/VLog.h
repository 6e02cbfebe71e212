// The message logger: debug, warning and critical messages in the category "default", either as
// a stream of items or printf-style. Messages go to an installable handler (tests install one
// to read every message); the default handler writes to standard error.
// Thread-safety: logging may happen from any thread; installing a handler is not synchronised
// with logging and is meant for start-up or tests.
#pragma once

#include <VessaCore/VString.h>

#include <cstdint>
#include <string_view>

enum class VMsgType { Debug, Warning, Critical };

struct VMessageLogContext {
    const char* file = nullptr;
    int line = 0;
    const char* function = nullptr;
    const char* category = "default";
};

using VMessageHandler = void (*)(VMsgType, const VMessageLogContext&, const VString&);

// Returns the previous handler. A null handler restores the default one.
VESSA_EXPORT VMessageHandler vInstallMessageHandler(VMessageHandler handler);
VESSA_EXPORT void vMessage(VMsgType type, const VString& message);

// A message built from items separated by one space; the message is sent when the stream is
// destroyed. Strings and byte arrays are written in double quotes with escapes unless noquote()
// was called; C strings are written as they are.
class VESSA_EXPORT VDebug {
public:
    explicit VDebug(VMsgType type) : m_type(type) {}
    VDebug(const VDebug&) = delete;
    VDebug& operator=(const VDebug&) = delete;
    ~VDebug();

    VDebug& noquote() {
        m_quote = false;
        return *this;
    }
    VDebug& quote() {
        m_quote = true;
        return *this;
    }
    VDebug& nospace() {
        m_space = false;
        return *this;
    }
    VDebug& space() {
        m_space = true;
        return *this;
    }

    VDebug& operator<<(const char* text);
    VDebug& operator<<(std::string_view text);
    VDebug& operator<<(const VString& text);
    VDebug& operator<<(const VByteArray& bytes);
    VDebug& operator<<(char c);
    VDebug& operator<<(bool b);
    VDebug& operator<<(int n);
    VDebug& operator<<(long n);
    VDebug& operator<<(long long n);
    VDebug& operator<<(unsigned n);
    VDebug& operator<<(unsigned long n);
    VDebug& operator<<(unsigned long long n);
    VDebug& operator<<(double d);
    VDebug& operator<<(const void* p);

    // For types that render themselves: appends raw text as one item.
    VDebug& writeItem(const VString& text);

private:
    void separate();
    VMsgType m_type;
    VString m_text;
    bool m_quote = true;
    bool m_space = true;
    bool m_started = false;
};

VESSA_EXPORT VDebug vDebug();
VESSA_EXPORT VDebug vWarning();
VESSA_EXPORT VDebug vCritical();
VESSA_EXPORT void vDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
VESSA_EXPORT void vWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
VESSA_EXPORT void vCritical(const char* format, ...) __attribute__((format(printf, 1, 2)));
