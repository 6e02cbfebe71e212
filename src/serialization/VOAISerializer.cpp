#include <VessaOpenApiCommon/VOAISerialization.h>

#include <VessaCore/VByteArray.h>
#include <VessaCore/VJsonArray.h>
#include <VessaCore/VJsonObject.h>
#include <VessaCore/VJsonValue.h>
#include <VessaCore/VLog.h>

#include <charconv>
#include <string>
#include <string_view>

namespace VessaOpenApiCommon {

namespace {

// The result is built in one UTF-16 buffer: the pieces are strings already, and JSON text (held
// as UTF-8) is nearly always ASCII, which widens without a decoder.
class Builder {
public:
    explicit Builder(const VString& start) : m_out(start.view()) {}

    void reserve(std::ptrdiff_t n) { m_out.reserve(static_cast<std::size_t>(n)); }
    void append(const VString& s) { m_out.append(s.view()); }
    void appendAscii(std::string_view ascii) {
        for (char c : ascii)
            m_out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    }
    void appendUtf8(std::string_view utf8) {
        for (char c : utf8) {
            if (static_cast<unsigned char>(c) >= 0x80) {
                m_out.append(VString::fromUtf8(utf8).view());
                return;
            }
        }
        appendAscii(utf8);
    }
    // Text in UTF-8, percent-encoded by the URL encoder when asked.
    void appendText(std::string_view utf8, bool percentEncode) {
        if (!percentEncode)
            return appendUtf8(utf8);
        for (char c : utf8) {
            if (!isUnreserved(static_cast<unsigned char>(c))) {
                appendAscii(VByteArray(utf8).toPercentEncoding().view());
                return;
            }
        }
        appendAscii(utf8);
    }
    // Strings as they are, booleans as true/false, integers in decimal, doubles in the shortest
    // form that reads back; null, arrays and objects give nothing.
    void appendScalar(const VJsonValue& value, bool percentEncode) {
        if (value.isString()) {
            appendText(value.stringView(), percentEncode);
        } else if (value.isBool()) {
            appendAscii(value.toBool() ? "true" : "false");
        } else if (value.isInteger()) {
            // Decimal digits, as VByteArray::number writes them, without a temporary.
            char digits[24];
            const char* end = std::to_chars(digits, digits + sizeof digits, value.toInteger()).ptr;
            appendAscii(std::string_view(digits, static_cast<std::size_t>(end - digits)));
        } else if (value.isDouble()) {
            // An exponent's "+" is the one character of a number that encoding changes.
            appendText(VByteArray::number(value.toDouble()).view(), percentEncode);
        }
    }
    void chop(std::ptrdiff_t n) {
        m_out.resize(n < static_cast<std::ptrdiff_t>(m_out.size()) ? m_out.size() - n : 0);
    }
    VString take() { return VString(std::move(m_out)); }

private:
    static bool isUnreserved(unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '.' || c == '_' || c == '~';
    }
    std::u16string m_out;
};

VString serializeArray(const VJsonArray& array, const SerializationOptions& options) {
    if (array.isEmpty()) {
        vWarning("%s", "serializeArrayValue: array is empty!");
        return options.suffix;
    }
    const bool percentEncode = options.flags.testFlag(SerializationFlag::PercentEncode);
    // Exploded form and matrix arrays repeat the name in front of every item.
    const bool repeatName = options.flags.testFlag(SerializationFlag::Explode) &&
                            (options.style == "form" || options.style == "matrix");
    Builder out(options.suffix);
    const std::ptrdiff_t count = array.size();
    out.reserve(count * (options.suffix.size() + options.delimiter.size() + 8));
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        if (i > 0 && repeatName)
            out.append(options.suffix);
        out.appendScalar(array.at(i), percentEncode);
        if (i + 1 < count)
            out.append(options.delimiter);
    }
    return out.take();
}

VString serializeObject(const VJsonObject& object, const SerializationOptions& options) {
    const bool percentEncode = options.flags.testFlag(SerializationFlag::PercentEncode);
    if (options.style == "deepObject") {
        Builder out{VString()};
        out.reserve(object.size() *
                    (options.suffix.size() + options.delimiter.size() + options.assignOperator.size() + 24));
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it != object.begin())
                out.append(options.delimiter);
            out.append(options.suffix);
            // "[key]" encoded as a whole gives %5B, the encoded key and %5D.
            out.appendAscii(percentEncode ? "%5B" : "[");
            out.appendText(it.keyView(), percentEncode);
            out.appendAscii(percentEncode ? "%5D" : "]");
            out.append(options.assignOperator);
            out.appendScalar(it.value(), percentEncode);
        }
        return out.take();
    }
    Builder out(options.suffix);
    out.reserve(object.size() * (options.delimiter.size() + options.assignOperator.size() + 24));
    for (auto it = object.begin(); it != object.end(); ++it) {
        out.appendText(it.keyView(), percentEncode);
        out.append(options.assignOperator);
        out.appendScalar(it.value(), percentEncode);
        out.append(options.delimiter);
    }
    // Drops the delimiter after the last member.
    out.chop(options.delimiter.size());
    return out.take();
}

} // namespace

VString serializeJsonValue(const VJsonValue& value, const SerializationOptions& options) {
    if (value.isNull() || value.isUndefined()) {
        vWarning() << "Parameter serialization is not supported for the value:" << value;
        return options.suffix;
    }
    if (value.isArray())
        return serializeArray(value.toArray(), options);
    if (value.isObject()) {
        const VJsonObject object = value.toObject();
        if (object.isEmpty()) {
            vWarning("%s", "Serialized VJsonValue::Object is empty!");
            return VString();
        }
        return serializeObject(object, options);
    }
    Builder out(options.suffix);
    out.appendScalar(value, options.flags.testFlag(SerializationFlag::PercentEncode));
    return out.take();
}

} // namespace VessaOpenApiCommon
