#include <VessaOpenApiCommon/VOAIConversions.h>

#include <VessaOpenApiCommon/VOAIHttpFileElement.h>

// The file element converts through its local file; these overloads only hand over to it.
namespace VessaOpenApiCommon {

VString toStringValue(const VOAIHttpFileElement& value) {
    return value.asJson();
}

bool fromStringValue(const VString& text, VOAIHttpFileElement& value) {
    return value.fromStringValue(text);
}

bool fromByteArray(const VByteArray& bytes, VOAIHttpFileElement& value) {
    return value.saveToLocalFile(bytes);
}

VJsonValue toJsonValue(const VOAIHttpFileElement& value) {
    return value.asJsonValue();
}

bool fromJsonValue(VOAIHttpFileElement& value, const VJsonValue& json) {
    return value.fromJsonValue(json);
}

} // namespace VessaOpenApiCommon
