#include "plan/Names.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

namespace VessaOpenApiGen {

namespace {

// Longer names are cut (file names have limits; nobody reads such a name whole).
constexpr std::size_t kMaxNameLength = 96;

// Keywords, alternative tokens and the identifiers with special meaning in some places, and the
// lower-case macros that the C and C++ headers (or GNU mode: linux, unix) may define.
constexpr std::array kKeywords = {
    "alignas",
    "alignof",
    "and",
    "and_eq",
    "asm",
    "auto",
    "bitand",
    "bitor",
    "bool",
    "break",
    "case",
    "catch",
    "char",
    "char8_t",
    "char16_t",
    "char32_t",
    "class",
    "compl",
    "concept",
    "const",
    "consteval",
    "constexpr",
    "constinit",
    "const_cast",
    "continue",
    "co_await",
    "co_return",
    "co_yield",
    "decltype",
    "default",
    "delete",
    "do",
    "double",
    "dynamic_cast",
    "else",
    "enum",
    "explicit",
    "export",
    "extern",
    "false",
    "final",
    "float",
    "for",
    "friend",
    "goto",
    "if",
    "import",
    "inline",
    "int",
    "long",
    "module",
    "mutable",
    "namespace",
    "new",
    "noexcept",
    "not",
    "not_eq",
    "nullptr",
    "operator",
    "or",
    "or_eq",
    "override",
    "private",
    "protected",
    "public",
    "register",
    "reinterpret_cast",
    "requires",
    "return",
    "short",
    "signed",
    "sizeof",
    "static",
    "static_assert",
    "static_cast",
    "struct",
    "switch",
    "template",
    "this",
    "thread_local",
    "throw",
    "true",
    "try",
    "typedef",
    "typeid",
    "typename",
    "union",
    "unsigned",
    "using",
    "virtual",
    "void",
    "volatile",
    "wchar_t",
    "while",
    "xor",
    "xor_eq",
    "assert",
    "errno",
    "offsetof",
    "setjmp",
    "stdin",
    "stdout",
    "stderr",
    "linux",
    "unix",
    "i386",
    "major",
    "minor",
    "NULL",
    "EOF",
    "BUFSIZ",
    "NAN",
    "INFINITY",
    "EDOM",
    "ERANGE",
    "EILSEQ",
    "TRUE",
    "FALSE",
    "DOMAIN",
};

// Names of whole punctuation marks, for raw names that hold no letter or digit at all ("+", ">=").
std::string_view punctuationName(char c) {
    switch (c) {
    case '+':
        return "Plus";
    case '-':
        return "Minus";
    case '*':
        return "Star";
    case '/':
        return "Slash";
    case '\\':
        return "Backslash";
    case '.':
        return "Dot";
    case ',':
        return "Comma";
    case '<':
        return "Lt";
    case '>':
        return "Gt";
    case '=':
        return "Eq";
    case '!':
        return "Not";
    case '~':
        return "Tilde";
    case '@':
        return "At";
    case '#':
        return "Hash";
    case '$':
        return "Dollar";
    case '%':
        return "Percent";
    case '&':
        return "And";
    case '|':
        return "Pipe";
    case '^':
        return "Caret";
    case ':':
        return "Colon";
    case ';':
        return "Semicolon";
    case '?':
        return "Question";
    case '_':
        return "Underscore";
    case ' ':
        return "Space";
    case '(':
        return "LeftParen";
    case ')':
        return "RightParen";
    case '[':
        return "LeftBracket";
    case ']':
        return "RightBracket";
    case '{':
        return "LeftBrace";
    case '}':
        return "RightBrace";
    case '\'':
        return "Quote";
    case '"':
        return "DoubleQuote";
    default:
        return "";
    }
}

bool isUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool isLower(char c) {
    return c >= 'a' && c <= 'z';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isAlnum(char c) {
    return isUpper(c) || isLower(c) || isDigit(c);
}
char toUpper(char c) {
    return isLower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}
char toLower(char c) {
    return isUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}

// The code point of the UTF-8 sequence at `at` (advancing it); U+FFFD for a malformed one.
std::uint32_t decodeUtf8(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (lead >= 0xF8 || at + length > text.size()) {
        ++at;
        return 0xFFFD;
    }
    std::uint32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (int i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            ++at;
            return 0xFFFD;
        }
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    at += length;
    return code;
}

// The ASCII letters of a Latin letter with a diacritic (U+00C0 to U+00FF: "ü" → "u", "ß" → "ss"),
// in its case; empty for any other code point.
std::string_view latinLetter(std::uint32_t code) {
    // From U+00C0; "" for the multiplication and division signs.
    static constexpr std::string_view kLetters[] = {
        "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I",  "I",
        "D", "N", "O", "O", "O", "O", "O",  "",  "O", "U", "U", "U", "U", "Y", "TH", "ss",
        "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i",  "i",
        "d", "n", "o", "o", "o", "o", "o",  "",  "o", "u", "u", "u", "u", "y", "th", "y",
    };
    return code >= 0xC0 && code <= 0xFF ? kLetters[code - 0xC0] : std::string_view();
}

// The words of a raw name: runs of ASCII letters and digits, split where a lower-case letter or a
// digit meets an upper-case one ("petId", "v2Beta") and before the last capital of an acronym
// that a word follows ("HTTPServer"). A Latin letter with a diacritic reads as its plain letters
// ("größe" → "grosse"); any other character beyond ASCII is a word of its own, spelled as "u" and
// its code point in hex, so that names in other scripts stay apart.
std::vector<std::string> splitWords(std::string_view raw) {
    std::vector<std::string> words;
    std::string current;
    const auto flush = [&] {
        if (!current.empty())
            words.push_back(std::move(current));
        current.clear();
    };
    for (std::size_t i = 0; i < raw.size();) {
        const char c = raw[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            const std::uint32_t code = decodeUtf8(raw, i);
            if (const std::string_view letters = latinLetter(code); !letters.empty()) {
                if (!current.empty() && isUpper(letters[0]) && !isUpper(current.back()))
                    flush();
                current += letters;
                continue;
            }
            flush();
            static const char hex[] = "0123456789ABCDEF";
            std::string word = "u";
            for (int shift = code > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4)
                word += hex[(code >> shift) & 0xF];
            words.push_back(std::move(word));
            continue;
        }
        ++i;
        if (!isAlnum(c)) {
            flush();
            continue;
        }
        if (!current.empty() && isUpper(c)) {
            const char previous = current.back();
            const bool nextIsLower = i < raw.size() && isLower(raw[i]);
            if (isLower(previous) || isDigit(previous) || (isUpper(previous) && nextIsLower))
                flush();
        }
        current += c;
    }
    flush();
    return words;
}

// A word with its first letter upper-case; an all-capitals word also loses the other capitals
// ("HTTP" → "Http"), so that joined words stay readable and never spell a macro.
std::string capitalized(const std::string& word) {
    std::string out = word;
    const bool allCapitals =
        std::none_of(word.begin(), word.end(), isLower) && std::any_of(word.begin(), word.end(), isUpper);
    if (allCapitals && word.size() > 1)
        std::transform(out.begin() + 1, out.end(), out.begin() + 1, toLower);
    out[0] = toUpper(out[0]);
    return out;
}

std::string joinWords(const std::vector<std::string>& words, NameStyle style) {
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string word = words[i];
        if (i == 0 && style == NameStyle::Member)
            std::transform(word.begin(), word.end(), word.begin(), toLower);
        else
            word = capitalized(word);
        // "1.0" and "10" stay apart.
        if (!out.empty() && isDigit(out.back()) && isDigit(word.front()))
            out += '_';
        out += word;
    }
    return out;
}

std::string finished(std::string name, NameStyle style) {
    if (name.empty())
        name = style == NameStyle::Type ? "Empty" : "empty";
    if (isDigit(name.front()))
        name.insert(0, style == NameStyle::Type ? "N" : "_");
    if (name.size() > kMaxNameLength)
        name.resize(kMaxNameLength);
    if (isReservedWord(name))
        name += '_';
    return name;
}

std::vector<std::string> wordsOf(std::string_view raw) {
    std::vector<std::string> words = splitWords(raw);
    if (words.empty()) {
        std::string spelled;
        for (char c : raw)
            spelled += punctuationName(c);
        if (!spelled.empty())
            words = splitWords(spelled);
    }
    return words;
}

} // namespace

bool isReservedWord(std::string_view name) {
    return std::find(kKeywords.begin(), kKeywords.end(), name) != kKeywords.end();
}

std::string cppName(std::string_view raw, NameStyle style) {
    return finished(joinWords(wordsOf(raw), style), style);
}

std::string cppName(const std::vector<std::string>& parts, NameStyle style) {
    std::vector<std::string> words;
    for (const std::string& part : parts) {
        for (std::string& word : wordsOf(part))
            words.push_back(std::move(word));
    }
    return finished(joinWords(words, style), style);
}

std::string NameScope::key(std::string_view name) const {
    std::string out(name);
    if (m_insensitive)
        std::transform(out.begin(), out.end(), out.begin(), toLower);
    return out;
}

void NameScope::reserve(std::string_view name) {
    m_taken.insert(key(name));
}

bool NameScope::isTaken(std::string_view name) const {
    return m_taken.count(key(name)) > 0;
}

std::string NameScope::claim(const std::string& candidate) {
    std::string name = candidate;
    // "V1" goes on as "V1_2", not as "V12", which may be a name of its own.
    const std::string stem = isDigit(candidate.back()) ? candidate + "_" : candidate;
    for (int next = 2; isTaken(name); ++next)
        name = stem + std::to_string(next);
    reserve(name);
    return name;
}

void reserveNamespaceScopeNames(NameScope& scope) {
    static constexpr std::array names = {
        // Namespaces that generated code names.
        "std", "Vessa", "VessaOpenApiCommon",
        // The platform's classes, templates and aliases (global names).
        "VAnyStringView", "VByteArray", "VByteArrayList", "VConnection", "VDate", "VDateTime", "VDebug",
        "VDir", "VEventLoop", "VFile", "VFileInfo", "VFlags", "VFormDataBuilder", "VHttpHeaders",
        "VHttpMultiPart", "VHttpPart", "VIODevice", "VJsonArray", "VJsonDocument", "VJsonObject",
        "VJsonParseError", "VJsonValue", "VList", "VMap", "VMessageHandler", "VMessageLogContext",
        "VMetaMethod", "VMetaObject", "VMetaType", "VMsgType", "VNetworkAccessManager", "VNetworkReply",
        "VNetworkRequest", "VNetworkRequestFactory", "VObject", "VPointer", "VRestAccessManager",
        "VRestReply", "VSet", "VSignal", "VSlotObject", "VSlotObjectBase", "VSlotObjectPtr",
        "VSslConfiguration", "VString", "VStringList", "VTime", "VUrl", "VUrlQuery", "VUuid", "VVariant",
        // The runtime's public names (generated .cpp files use its namespace).
        "VOAIBaseApi", "VOAIBodyFormat", "VOAIBox", "VOAICall", "VOAICallback", "VOAIDiscriminator",
        "VOAIDiscriminatorMapping", "VOAIEnum", "VOAIHttpFileElement", "VOAIHttpRequestInput",
        "VOAIHttpRequestWorker", "VOAIIntegerEnum", "VOAIModel", "VOAINoContent", "VOAINullable",
        "VOAIObject", "VOAIOneOf", "VOAIOpenEnum", "VOAIOperation", "VOAIParameterLocation",
        "VOAIParameterStyle", "VOAIResponse", "VOAIResponseCase", "VOAIResponseContent", "VOAIResult",
        "VOAISecurityRequirement", "VOAISecurityScheme", "VOAIServerConfiguration", "VOAIServerVariable",
        "VOAIStringEnum",
        // Device names that Windows refuses as file names, whatever the extension.
        "CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9",
        "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
    for (const char* name : names)
        scope.reserve(name);
}

void reserveModelMemberNames(NameScope& scope) {
    static constexpr std::array names = {
        "std",     "asJsonObject", "fromJsonObject",       "asJson", "fromJson", "isSet",
        "isValid", "setValid",     "additionalProperties", "d_ptr"};
    for (const char* name : names)
        scope.reserve(name);
}

void reserveApiMemberNames(NameScope& scope) {
    static constexpr std::array names = {
        "std", "defaultServers", "Security", "d",
        // VOAIBaseApi
        "setBearerToken", "bearerToken", "setUsername", "username", "setPassword", "password", "setTimeOut",
        "setMaxResponseSize", "maxResponseSize", "setSslConfiguration", "sslConfiguration",
        "setWorkingDirectory", "workingDirectory", "setRestAccessManager", "restAccessManager",
        "setNetworkRequestFactory", "networkRequestFactory", "setHeader", "setRequestCompressionEnabled",
        "requestCompressionEnabled", "setResponseCompressionEnabled", "responseCompressionEnabled",
        "setApiKey", "apiKey", "operations", "serverConfigurations", "activeServer", "setServer",
        "setServerVariable", "errorString", "setServersForOperation", "setBaseServerUrl", "execute",
        "setCallerInfo", "takeCallerInfo", "sslConfigurationMetaTypeId", "wellKnownHeaderMetaTypeId",
        "VOAICallerInfo",
        // VObject
        "parent", "setParent", "children", "deleteLater", "destroyed", "staticMetaObject", "metaObject",
        "metaCast", "metaCall", "staticMetaCall", "dynamicMetaObject", "setDynamicMetaObject", "inherits"};
    for (const char* name : names)
        scope.reserve(name);
}

void reserveOperationParameterNames(NameScope& scope) {
    static constexpr std::array names = {"std",      "op",   "responses",   "context",
                                         "callback", "item", "alternative", "toJsonValue"};
    for (const char* name : names)
        scope.reserve(name);
}

} // namespace VessaOpenApiGen
