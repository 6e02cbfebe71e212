// The version check that comes before anything else is read from a document.
#include "resolve/OpenApiVersion.h"
#include "generator/support/GeneratorTest.h"

#include <gtest/gtest.h>

using namespace VessaOpenApiGen;

namespace {

// Runs detectOpenApiVersion() on the root of small YAML documents and compares both of its
// results: the version it returns and the diagnostics it adds. A table holds one document per row,
// and each row gets fresh diagnostics, so messages cannot carry over.
TEST(OpenApiVersion, ReadsThreeZeroAndThreeOneAndRefusesTheRestWithAReason) {
    struct Case {
        const char* yaml;
        // nullopt stands for a refused document and goes with an error; a version can still come
        // with a warning, as for 3.0.
        std::optional<OpenApiVersion> version;
        const char* diagnostic; // "" for none
    };
    // 3.10.0 is there because it begins with the same characters as 3.1; the minor number has to
    // be compared as a whole.
    const Case cases[] = {
        {"openapi: 3.0.3", OpenApiVersion::V3_0, ""},
        {"openapi: 3.1.0", OpenApiVersion::V3_1, ""},
        {"openapi: \"3.1.1\"", OpenApiVersion::V3_1, ""},
        {"openapi: 3.0", OpenApiVersion::V3_0,
         "v:1:10: warning: the version \"3.0\" has no patch number; read as 3.0.x [#/openapi]"},
        // Swagger is recognised first, whatever else the document says.
        {"openapi: 3.0.0\nswagger: '2.0'", std::nullopt,
         "v:2:10: error: this is a Swagger \"2.0\" document; vessa-openapi-gen reads OpenAPI 3.0 and 3.1 "
         "(hint: convert it to OpenAPI 3 first, with any Swagger 2.0 to OpenAPI 3 converter) [#/swagger]"},
        {"openapi: 3.2.0", std::nullopt,
         "v:1:10: error: unsupported OpenAPI version \"3.2.0\": vessa-openapi-gen reads 3.0.x and 3.1.x "
         "[#/openapi]"},
        {"openapi: 3.10.0", std::nullopt,
         "v:1:10: error: unsupported OpenAPI version \"3.10.0\": vessa-openapi-gen reads 3.0.x and 3.1.x "
         "[#/openapi]"},
        {"info: {}", std::nullopt,
         "v:1:1: error: not an OpenAPI document: it has no \"openapi\" version field [#]"},
        {"[1]", std::nullopt, "v:1:1: error: not an OpenAPI document: the top level is not a mapping [#]"},
    };
    for (const Case& c : cases) {
        Diagnostics diagnostics;
        auto document = generatortest::parse(c.yaml, Syntax::Yaml, diagnostics, "v");
        // Each text is valid YAML, so a refusal comes from the version check and not from the
        // reader.
        ASSERT_TRUE(document);
        EXPECT_EQ(detectOpenApiVersion(*document->root(), diagnostics), c.version) << c.yaml;
        // joined() ends a diagnostic with a line break, which the table leaves out.
        EXPECT_EQ(generatortest::joined(diagnostics), *c.diagnostic ? std::string(c.diagnostic) + "\n" : "")
            << c.yaml;
    }
}

} // namespace
