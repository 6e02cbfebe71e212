// Whole parameters: the style pieces and the serializer for the common cases, with the encoding
// each location needs around them, and the cases the serializer leaves open (null values, empty
// containers, nested deepObject members) written here.
#include <VessaOpenApiCommon/VOAIConversions.h>
#include <VessaOpenApiCommon/VOAIParameters.h>
#include <VessaOpenApiCommon/VOAISerialization.h>

#include <VessaCore/VByteArray.h>
#include <VessaCore/VJsonArray.h>
#include <VessaCore/VJsonObject.h>

#include <algorithm>
#include <string_view>

namespace VessaOpenApiCommon {

namespace {

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

bool isReserved(unsigned char c) {
    return std::string_view(":/?#[]@!$&'()*+,;=").find(static_cast<char>(c)) != std::string_view::npos;
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Every byte of the UTF-8 outside the unreserved set as %XX.
VString percentEncoded(const VString& text) {
    // Names and values are mostly unreserved ASCII already, and stay as they are.
    const std::u16string_view units = text.view();
    if (std::all_of(units.begin(), units.end(),
                    [](char16_t c) { return c < 0x80 && isUnreserved(static_cast<unsigned char>(c)); }))
        return text;
    return VString::fromLatin1(text.toUtf8().toPercentEncoding());
}

// RFC 6570's reserved expansion: unreserved and reserved characters and %XX escapes stay, every
// other byte is encoded.
VString encodedAllowingReserved(const VString& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const VByteArray utf8 = text.toUtf8();
    const std::string_view in = utf8.view();
    VByteArray out;
    out.reserve(utf8.size() + 8);
    for (std::size_t i = 0; i < in.size(); ++i) {
        const auto c = static_cast<unsigned char>(in[i]);
        if (isUnreserved(c) || isReserved(c) ||
            (c == '%' && i + 2 < in.size() && isHexDigit(in[i + 1]) && isHexDigit(in[i + 2]))) {
            out.append(static_cast<char>(c));
        } else {
            out.append('%').append(kHex[c >> 4]).append(kHex[c & 0xF]);
        }
    }
    return VString::fromLatin1(out);
}

VString encodedValue(const VString& text, bool allowReserved) {
    return allowReserved ? encodedAllowingReserved(text) : percentEncoded(text);
}

bool isEmptyContainer(const VJsonValue& value) {
    return (value.isArray() && value.toArray().isEmpty()) || (value.isObject() && value.toObject().isEmpty());
}

// name[key]...=value pairs joined by "&": objects add a bracketed key, arrays repeat the key per
// item, empty containers add nothing. The brackets are encoded unless reserved characters may stay.
void appendDeepObject(VString& out, const VString& key, const VJsonValue& value, bool allowReserved) {
    if (value.isObject()) {
        const VJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            const VString member = encodedValue(it.key(), allowReserved);
            appendDeepObject(out,
                             key + (allowReserved ? "[" : "%5B") + member + (allowReserved ? "]" : "%5D"),
                             it.value(), allowReserved);
        }
        return;
    }
    if (value.isArray()) {
        for (const VJsonValue& item : value.toArray())
            appendDeepObject(out, key, item, allowReserved);
        return;
    }
    if (!out.isEmpty())
        out.append(u'&');
    out.append(key).append(u'=').append(encodedValue(convertJsonValueToString(value), allowReserved));
}

VString serializeStyled(VOAIParameterLocation location, const VString& name, const VJsonValue& value,
                        VOAIParameterStyle style, bool explode, bool allowReserved) {
    const bool encoded = location != VOAIParameterLocation::Header;
    // The name is text of the URL (or cookie) too; the serializer writes it as given.
    const VString writtenName = encoded ? percentEncoded(name) : name;

    if (style == VOAIParameterStyle::DeepObject) {
        if (value.isObject()) {
            VString out;
            appendDeepObject(out, writtenName, value, allowReserved);
            return out;
        }
        style = VOAIParameterStyle::Form;
        explode = true;
    }
    if ((style == VOAIParameterStyle::SpaceDelimited || style == VOAIParameterStyle::PipeDelimited) &&
        explode)
        style = VOAIParameterStyle::Form;

    const bool scalar = !value.isArray() && !value.isObject();
    // RFC 6570 writes an empty matrix value as the bare name (";color", not ";color=").
    if (style == VOAIParameterStyle::Matrix && scalar && convertJsonValueToString(value).isEmpty())
        return ";" + writtenName;

    const std::string_view styleText = styleName(style);
    SerializationFlags flags;
    if (explode)
        flags |= SerializationFlag::Explode;
    if (value.isObject())
        flags |= SerializationFlag::ObjectValue;
    // Reserved characters stay when the whole text is encoded afterwards instead.
    if (encoded && !allowReserved)
        flags |= SerializationFlag::PercentEncode;
    SerializationOptions options{styleText, getParamStyleSuffix(styleText, writtenName, flags),
                                 getParamStyleAssignOperator(styleText, flags),
                                 getParamStyleDelimiter(styleText, flags), flags};
    if (location == VOAIParameterLocation::Cookie && explode && !scalar)
        options.delimiter = VString(u"; ");
    // Null is a value of a nullable parameter, written as the empty text (the serializer would
    // warn about it).
    const VString text = serializeJsonValue(value.isNull() ? VJsonValue(VString()) : value, options);
    const VString body = allowReserved && encoded ? encodedAllowingReserved(text) : text;
    return location == VOAIParameterLocation::Path ? getParamStylePrefix(styleText) + body : body;
}

} // namespace

std::string_view styleName(VOAIParameterStyle style) {
    switch (style) {
    case VOAIParameterStyle::Matrix:
        return "matrix";
    case VOAIParameterStyle::Label:
        return "label";
    case VOAIParameterStyle::Form:
        return "form";
    case VOAIParameterStyle::Simple:
        return "simple";
    case VOAIParameterStyle::SpaceDelimited:
        return "spaceDelimited";
    case VOAIParameterStyle::PipeDelimited:
        return "pipeDelimited";
    case VOAIParameterStyle::DeepObject:
        return "deepObject";
    }
    return "form";
}

std::optional<VString> serializeParameter(VOAIParameterLocation location, const VString& name,
                                          const VJsonValue& value, VOAIParameterStyle style, bool explode,
                                          bool allowReserved) {
    if (value.isUndefined())
        return std::nullopt;
    if (isEmptyContainer(value)) {
        if (location == VOAIParameterLocation::Path)
            return VString();
        return std::nullopt;
    }
    // Reserved characters may stay only in the query.
    return serializeStyled(location, name, value, style, explode,
                           allowReserved && location == VOAIParameterLocation::Query);
}

std::optional<VString> serializeJsonContentParameter(VOAIParameterLocation location, const VString& name,
                                                     const VJsonValue& value, bool allowReserved) {
    if (value.isUndefined())
        return std::nullopt;
    const VString json = VString::fromUtf8(toJsonText(value));
    switch (location) {
    case VOAIParameterLocation::Path:
        return percentEncoded(json);
    case VOAIParameterLocation::Header:
        return json;
    case VOAIParameterLocation::Query:
        return percentEncoded(name) + "=" + encodedValue(json, allowReserved);
    case VOAIParameterLocation::Cookie:
        return percentEncoded(name) + "=" + percentEncoded(json);
    }
    return std::nullopt;
}

} // namespace VessaOpenApiCommon
