// JSON text of any value. Documents hold only objects and arrays, so a scalar goes through a
// one-element array whose brackets are dropped again.
#include <VessaOpenApiCommon/VOAIConversions.h>

#include <VessaCore/VJsonArray.h>
#include <VessaCore/VJsonDocument.h>

#include <algorithm>

namespace VessaOpenApiCommon {

namespace {

bool isJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

VByteArray toJsonText(const VJsonValue& json) {
    if (json.isObject())
        return VJsonDocument(json.toObject()).toJson(VJsonDocument::Compact);
    if (json.isArray())
        return VJsonDocument(json.toArray()).toJson(VJsonDocument::Compact);
    if (json.isUndefined())
        return {};
    VJsonArray wrapper;
    wrapper.append(json);
    const VByteArray text = VJsonDocument(wrapper).toJson(VJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}

bool fromJsonText(const VByteArray& text, VJsonValue& json, VJsonParseError* error) {
    const std::string_view view = text.view();
    std::size_t first = 0;
    while (first < view.size() && isJsonSpace(view[first]))
        ++first;
    VJsonParseError local;
    VJsonParseError& result = error ? *error : local;
    if (first < view.size() && (view[first] == '{' || view[first] == '[')) {
        const VJsonDocument document = VJsonDocument::fromJson(text, &result);
        if (result.error != VJsonParseError::NoError)
            return false;
        json = document.isObject() ? VJsonValue(document.object()) : VJsonValue(document.array());
        return true;
    }
    if (first == view.size()) {
        result.error = VJsonParseError::EmptyDocument;
        result.offset = static_cast<std::ptrdiff_t>(view.size());
        return false;
    }
    VByteArray wrapped;
    wrapped.reserve(text.size() + 2);
    wrapped.append('[').append(view).append(']');
    const VJsonDocument document = VJsonDocument::fromJson(wrapped, &result);
    if (result.error != VJsonParseError::NoError) {
        // Offsets of the text itself, not of the wrapper; past its end means an unfinished value.
        result.offset = std::min<std::ptrdiff_t>(std::max<std::ptrdiff_t>(result.offset - 1, 0), text.size());
        return false;
    }
    const VJsonArray array = document.array();
    if (array.size() != 1) {
        // "1,2" reads as two elements of the wrapper: content after the first value.
        result.error = VJsonParseError::GarbageAtEnd;
        result.offset = 0;
        return false;
    }
    json = array.at(0);
    return true;
}

} // namespace VessaOpenApiCommon
