/*
 * Supplies the text pieces that surround a serialized parameter: prefix, suffix, delimiter and
 * assign operator. Each function maps the style name to a Style through styleOf and switches on
 * it, with the Explode and ObjectValue flags refining the choice. The pieces have to come from the
 * same style and flags to fit together.
 */
#include <VessaOpenApiCommon/VOAISerialization.h>

#include <VessaCore/VByteArray.h>

namespace VessaOpenApiCommon {

namespace {

// Styles are recognised by the length of their name; only matrix and simple share a length.
enum class Style { Form, Label, Matrix, Simple, PipeDelimited, SpaceDelimited, Other };

// Only the length is tested, so callers must pass a real style name. The ten letters of deepObject
// lead to Other.
Style styleOf(std::string_view style) {
    switch (style.size()) {
    case 4:
        return Style::Form;
    case 5:
        return Style::Label;
    case 6:
        return style == "matrix" ? Style::Matrix : Style::Simple;
    case 13:
        return Style::PipeDelimited;
    case 14:
        return Style::SpaceDelimited;
    default:
        return Style::Other;
    }
}

// The delimited styles separate with one percent-encoded character, as the URL encoder writes it.
const VString& encodedSpace() {
    // A static local, so the encoding runs once and the returned reference stays valid.
    static const VString text = VString::fromLatin1(VByteArray(" ").toPercentEncoding());
    return text;
}

const VString& encodedPipe() {
    static const VString text = VString::fromLatin1(VByteArray("|").toPercentEncoding());
    return text;
}

VString nameWithEquals(const VString& name) {
    VString text;
    text.reserve(name.size() + 1);
    text.append(name).append(u'=');
    return text;
}

} // namespace

// Form, the delimited styles and Other all open with a question mark.
VString getParamStylePrefix(std::string_view style) {
    switch (styleOf(style)) {
    case Style::Matrix:
        return VString(u";");
    case Style::Label:
        return VString(u".");
    case Style::Simple:
        return VString();
    default:
        return VString(u"?");
    }
}

// Despite its name, this text goes in front of the value: the serializer starts its output with
// it. Form with the name color gives "color=".
VString getParamStyleSuffix(std::string_view style, const VString& name, SerializationFlags flags) {
    const bool explodedObject =
        flags.testFlag(SerializationFlag::Explode) && flags.testFlag(SerializationFlag::ObjectValue);
    switch (styleOf(style)) {
    case Style::Form:
    case Style::Matrix:
        // Each member of an exploded object carries its own key instead of the name.
        return explodedObject ? VString() : nameWithEquals(name);
    case Style::Label:
    case Style::Simple:
        return VString();
    case Style::PipeDelimited:
    case Style::SpaceDelimited:
        return nameWithEquals(name);
    case Style::Other:
        break;
    }
    // The bare name, since for deepObject the serializer puts the bracketed key right after it, as
    // in color[R]=100.
    return name;
}

VString getParamStyleDelimiter(std::string_view style, SerializationFlags flags) {
    const bool explode = flags.testFlag(SerializationFlag::Explode);
    switch (styleOf(style)) {
    case Style::Form:
        // An array gives color=blue,black, or color=blue&color=black when exploded, where the
        // serializer repeats the suffix per item.
        return VString(explode ? u"&" : u",");
    case Style::Label:
        return VString(explode ? u"." : u",");
    case Style::Matrix:
        return VString(explode ? u";" : u",");
    case Style::Simple:
        // Explode makes no difference here; for simple objects it shows only in the assign
        // operator.
        return VString(u",");
    case Style::PipeDelimited:
        return encodedPipe();
    case Style::SpaceDelimited:
        return encodedSpace();
    case Style::Other:
        break;
    }
    return VString(u"&");
}

VString getParamStyleAssignOperator(std::string_view style, SerializationFlags flags) {
    // Scalars and array items have no key to separate from a value.
    if (!flags.testFlag(SerializationFlag::ObjectValue))
        return VString();
    const bool explode = flags.testFlag(SerializationFlag::Explode);
    switch (styleOf(style)) {
    case Style::Form:
    case Style::Label:
    case Style::Matrix:
    case Style::Simple:
        // The object {"G":200,"R":100} in simple style gives G=200,R=100 exploded and G,200,R,100
        // otherwise.
        return VString(explode ? u"=" : u",");
    case Style::PipeDelimited:
        // The same character as the delimiter, so keys and values simply alternate.
        return encodedPipe();
    case Style::SpaceDelimited:
        return encodedSpace();
    case Style::Other:
        break;
    }
    return VString(u"=");
}

} // namespace VessaOpenApiCommon
