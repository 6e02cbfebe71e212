#include <VessaOpenApiCommon/VOAISerialization.h>

#include <VessaCore/VByteArray.h>
#include <VessaCore/VJsonArray.h>
#include <VessaCore/VJsonObject.h>
#include <VessaCore/VJsonValue.h>
#include <VessaCore/VLog.h>

#include <string>
#include <string_view>

namespace VessaOpenApiCommon {

namespace {

// JSON strings and keys are held as UTF-8, which is what percent-encoding works on, so the
// result is assembled in UTF-8 and turned into a string once at the end.
struct Pieces {
    explicit Pieces(const SerializationOptions& options)
        : suffix(options.suffix.toStdString()), assignOperator(options.assignOperator.toStdString()),
          delimiter(options.delimiter.toStdString()),
          percentEncode(options.flags.testFlag(SerializationFlag::PercentEncode)) {}
    std::string suffix;
    std::string assignOperator;
    std::string delimiter;
    bool percentEncode;
};

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

void appendText(std::string& out, std::string_view text, bool percentEncode) {
    if (percentEncode) {
        for (unsigned char c : text) {
            if (!isUnreserved(c)) {
                out.append(VByteArray(text).toPercentEncoding().view());
                return;
            }
        }
    }
    out.append(text);
}

// Strings as they are, booleans as true/false, integers in decimal, doubles in the shortest form
// that reads back; null, arrays and objects give nothing.
void appendScalar(std::string& out, const VJsonValue& value, bool percentEncode) {
    if (value.isString()) {
        appendText(out, value.stringView(), percentEncode);
    } else if (value.isBool()) {
        out.append(value.toBool() ? "true" : "false");
    } else if (value.isInteger()) {
        out.append(VByteArray::number(value.toInteger()).view());
    } else if (value.isDouble()) {
        // An exponent's "+" is the one character of a number that encoding changes.
        appendText(out, VByteArray::number(value.toDouble()).view(), percentEncode);
    }
}

VString serializeArray(const VJsonArray& array, const SerializationOptions& options) {
    if (array.isEmpty()) {
        vWarning("%s", "serializeArrayValue: array is empty!");
        return options.suffix;
    }
    const Pieces pieces(options);
    // Exploded form and matrix arrays repeat the name in front of every item.
    const bool repeatName = options.flags.testFlag(SerializationFlag::Explode) &&
                            (options.style == "form" || options.style == "matrix");
    std::string out = pieces.suffix;
    const std::ptrdiff_t count = array.size();
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        if (i > 0 && repeatName)
            out.append(pieces.suffix);
        appendScalar(out, array.at(i), pieces.percentEncode);
        if (i + 1 < count)
            out.append(pieces.delimiter);
    }
    return VString::fromUtf8(out);
}

VString serializeObject(const VJsonObject& object, const SerializationOptions& options) {
    const Pieces pieces(options);
    std::string out;
    if (options.style == "deepObject") {
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it != object.begin())
                out.append(pieces.delimiter);
            out.append(pieces.suffix);
            // "[key]" encoded as a whole gives %5B, the encoded key and %5D.
            out.append(pieces.percentEncode ? "%5B" : "[");
            appendText(out, it.keyView(), pieces.percentEncode);
            out.append(pieces.percentEncode ? "%5D" : "]");
            out.append(pieces.assignOperator);
            appendScalar(out, it.value(), pieces.percentEncode);
        }
        return VString::fromUtf8(out);
    }
    out = pieces.suffix;
    for (auto it = object.begin(); it != object.end(); ++it) {
        appendText(out, it.keyView(), pieces.percentEncode);
        out.append(pieces.assignOperator);
        appendScalar(out, it.value(), pieces.percentEncode);
        out.append(pieces.delimiter);
    }
    // Drops the delimiter after the last member; counted in code units of the caller's delimiter.
    VString result = VString::fromUtf8(out);
    result.chop(options.delimiter.size());
    return result;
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
    std::string out = options.suffix.toStdString();
    appendScalar(out, value, options.flags.testFlag(SerializationFlag::PercentEncode));
    return VString::fromUtf8(out);
}

} // namespace VessaOpenApiCommon
