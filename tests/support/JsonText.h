// JSON values written as text in tests: parsed from a literal (scalars included) and rendered
// back as compact text for comparisons.
#pragma once

#include <VessaOpenApiCommon/VOAIConversions.h>

#include <gtest/gtest.h>

#include <string>

namespace jsontext {

inline VJsonValue parsed(const char* text) {
    VJsonValue json;
    EXPECT_TRUE(VessaOpenApiCommon::fromJsonText(VByteArray(text), json)) << text;
    return json;
}

inline std::string text(const VJsonValue& json) {
    return VessaOpenApiCommon::toJsonText(json).toStdString();
}

} // namespace jsontext
