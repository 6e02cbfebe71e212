/*
 * Helps choose the alternative for a JSON value, either by how closely a decoded candidate
 * reproduces its input or by the string in a discriminator property.
 */
#include <VessaOpenApiCommon/VOAIOneOf.h>

#include <VessaCore/VJsonObject.h>

namespace VessaOpenApiCommon::detail {

// For objects only the top-level keys count, not their values: {"a":1,"b":2} decoded to {"a":1} is
// Loose, since a member was lost.
VOAIShapeMatch shapeMatch(const VJsonValue& json, const VJsonValue& decoded) {
    if (!json.isObject())
        return json == decoded ? VOAIShapeMatch::Exact : VOAIShapeMatch::Loose;
    if (!decoded.isObject())
        return VOAIShapeMatch::Loose;
    const VJsonObject in = json.toObject();
    const VJsonObject out = decoded.toObject();
    // Equal sizes also keep `b` from running past its end in the loop below.
    if (in.size() != out.size())
        return VOAIShapeMatch::Loose;
    // Both are ordered by key, so equal key sets walk in step.
    for (auto a = in.begin(), b = out.begin(); a != in.end(); ++a, ++b)
        if (a.keyView() != b.keyView())
            return VOAIShapeMatch::Loose;
    return VOAIShapeMatch::Exact;
}

int discriminatedAlternative(const VJsonValue& json, const VOAIDiscriminator& discriminator) {
    if (!json.isObject())
        return -1;
    // Kept in a local because `value` below views its string.
    const VJsonValue property = json.toObject().value(discriminator.propertyName);
    if (!property.isString())
        return -1;
    const std::string_view value = property.stringView();
    for (const VOAIDiscriminatorMapping& entry : discriminator.mapping)
        if (entry.value == value)
            return entry.alternative;
    return -1;
}

} // namespace VessaOpenApiCommon::detail
