// Operations as the planner reads them: merged path-level parameters with the defaults of their
// location, request bodies with encodings, responses by status, and the effective security and
// servers.
#include "generator/support/GeneratorTest.h"

#include <gtest/gtest.h>

using namespace VessaOpenApiGen;
using generatortest::joined;
using generatortest::resolveFile;

namespace {

// Writes one parameter as a colon-joined line: name, location, style, then a suffix for each flag
// that is set. A flag left out is therefore checked as well: "trace:header:simple" says that
// explode, required and allowReserved are all false.
std::string describe(const Parameter& p) {
    return p.name + ":" + std::string(parameterLocationName(p.in)) + ":" +
           std::string(parameterStyleName(p.style)) + (p.explode ? ":explode" : "") +
           (p.required ? ":required" : "") + (p.allowReserved ? ":reserved" : "");
}

// Keeps the order of the vector, so a comparison with the result checks where a merged parameter
// ends up as well as what it holds.
std::vector<std::string> describe(const std::vector<Parameter>& parameters) {
    std::vector<std::string> out;
    for (const Parameter& p : parameters)
        out.push_back(describe(p));
    return out;
}

// Writes each alternative in brackets and each scheme in it with its scopes and a closing space.
// An alternative of basic and oauth with two scopes reads "[basic oauth:read:write ]". An
// alternative without schemes reads "[]" and an empty list "", so the two stay apart. Every item
// must point to a scheme, as the pointer is followed unchecked.
std::string describe(const std::vector<SecurityRequirement>& requirements) {
    std::string out;
    for (const SecurityRequirement& requirement : requirements) {
        out += "[";
        for (const SecurityRequirementItem& item : requirement) {
            out += item.scheme->name;
            for (const std::string& scope : item.scopes)
                out += ":" + scope;
            out += " ";
        }
        out += "]";
    }
    return out;
}

// GoogleTest builds a new fixture for each test, so operations.yaml is resolved afresh every time
// and no test sees the diagnostics of another.
class OperationModel : public testing::Test {
protected:
    void SetUp() override {
        model = resolveFile("operations.yaml", diagnostics);
        // A fatal failure in SetUp keeps the test body from running, so the tests can follow the
        // model pointer without checking it again.
        ASSERT_TRUE(model) << joined(diagnostics);
        // The tests reach the operations by index: 0 is the GET and 1 the PUT of /pets/{petId}, 2
        // the GET of the store's items. A change to the order or number of operations in the YAML
        // has to be carried into each test.
        ASSERT_EQ(model->operations.size(), 3u);
    }
    Diagnostics diagnostics;
    std::unique_ptr<ApiModel> model;
};

TEST_F(OperationModel, PathParametersMergeAndDefaultsFollowTheLocation) {
    const Operation& get = model->operations[0];
    EXPECT_EQ(get.method, HttpMethod::Get);
    EXPECT_EQ(get.path, "/pets/{petId}");
    EXPECT_EQ(get.nameParts, std::vector<std::string>{"getPet"});
    // The third parameter, view, has the same place here and in the PUT but another style, so both
    // order and merged values are checked. The rest follows the OpenAPI defaults: simple without
    // explode for path and header, form with explode for query and cookie, and no explode for the
    // other styles.
    EXPECT_EQ(describe(get.parameters),
              (std::vector<std::string>{"petId:path:simple:required", "trace:header:simple",
                                        "view:query:spaceDelimited", "session:cookie:form:explode",
                                        "filter:query:deepObject:reserved", "bad:query:form:explode"}));
    EXPECT_EQ(get.parameters[2].schema->items->types.single(), SchemaType::String);
    const Operation& put = model->operations[1];
    EXPECT_EQ(describe(put.parameters),
              (std::vector<std::string>{"petId:path:simple:required", "trace:header:simple",
                                        "view:query:form:explode"}));
    // No template variable goes without a parameter, and no path parameter without a variable.
    const Operation& items = model->operations[2];
    // This name is built from the method and the path. Each plain segment gives one part and each
    // variable gives "by" and its name, so GET /stores/{storeId}/items/{itemId} becomes get,
    // stores, by, storeId, items, by, itemId.
    EXPECT_EQ(items.nameParts,
              (std::vector<std::string>{"get", "stores", "by", "storeId", "items", "by", "itemId"}));
    // The assumed storeId comes last, after the declared parameters, although it is the first
    // variable in the path. The path parameter ghost, which the path does not name, is dropped.
    EXPECT_EQ(describe(items.parameters),
              (std::vector<std::string>{"itemId:path:simple:required", "authorization:header:simple",
                                        "storeId:path:simple:required"}));
    // An assumed parameter has no schema in the document to point to, so whoever reads a
    // parameter's schema has to allow for null.
    EXPECT_EQ(items.parameters[2].schema, nullptr);

    // The warnings are looked up as substrings of the joined text, so neither their order nor
    // further diagnostics matter here. Each expected text holds its line and column, so moving
    // lines in operations.yaml means changing these strings too.
    const std::string all = joined(diagnostics);
    for (const char* expected : {
             "operations.yaml:25:11: warning: 2 header parameters named Accept, Content-Type or "
             "Authorization are "
             "ignored, as OpenAPI says: the media types and security schemes set these headers (this is the "
             "first)",
             "operations.yaml:27:41: warning: the style \"matrix\" does not apply to query parameters; form "
             "is used",
             "operations.yaml:73:11: warning: the path parameter \"ghost\" is not in the path",
             "operations.yaml:71:7: warning: the path variable \"{storeId}\" of GET "
             "/stores/{storeId}/items/{itemId} "
             "has no parameter; a required string parameter is assumed",
         })
        EXPECT_NE(all.find(expected), std::string::npos) << expected << "\n" << all;
}

TEST_F(OperationModel, BodiesResponsesAndTheirParts) {
    const Operation& get = model->operations[0];
    ASSERT_EQ(get.responses.size(), 3u); // "20" is no status
    EXPECT_EQ(get.responses[0].status.kind, ResponseStatus::Kind::Code);
    EXPECT_EQ(get.responses[0].status.code, 200);
    EXPECT_EQ(get.responses[1].status.kind, ResponseStatus::Kind::Range);
    // For a range the code is only the first digit: 2 stands for 2XX. Read kind before code, or 2
    // could be taken for a status of its own.
    EXPECT_EQ(get.responses[1].status.code, 2);
    EXPECT_EQ(get.responses[2].status.kind, ResponseStatus::Kind::Default);
    ASSERT_EQ(get.responses[0].headers.size(), 1u); // Content-Type is the media type's
    EXPECT_EQ(get.responses[0].headers[0].name, "X-Rate-Limit");
    EXPECT_TRUE(get.responses[0].headers[0].required);
    EXPECT_EQ(get.responses[0].content[0].mediaType, "application/json");

    const Operation& put = model->operations[1];
    ASSERT_TRUE(put.requestBody);
    EXPECT_TRUE(put.requestBody->required);
    const MediaType& form = put.requestBody->content.at(0);
    EXPECT_EQ(form.mediaType, "multipart/form-data");
    EXPECT_EQ(form.schema->property("photo")->schema->format, "binary");
    // The encodings are reached by index below, so their number is a fatal check. OpenAPI lets the
    // default of explode depend on the style: true for form, false for the others, as the two
    // entries show.
    ASSERT_EQ(form.encodings.size(), 2u);
    EXPECT_EQ(form.encodings[0].property, "photo");
    EXPECT_EQ(form.encodings[0].contentType, "image/png");
    EXPECT_EQ(form.encodings[0].style, ParameterStyle::Form);
    EXPECT_TRUE(form.encodings[0].explode);
    EXPECT_EQ(form.encodings[1].style, ParameterStyle::DeepObject);
    EXPECT_FALSE(form.encodings[1].explode);
    // The callbacks leave a warning that names the operation, and the PUT itself stays in the
    // model.
    EXPECT_NE(joined(diagnostics)
                  .find("warning: callbacks are requests the API sends, not calls a client makes: "
                        "the callbacks of PUT /pets/{petId} are left out"),
              std::string::npos);
}

TEST_F(OperationModel, SecurityIsAnOrOfAndsAndServersComeFromTheNearestLevel) {
    // The brackets are alternatives and the schemes inside one are needed together: a call carries
    // either apiKey alone, or both basic and oauth with the scopes read and write.
    EXPECT_EQ(describe(model->security), "[apiKey ][basic oauth:read:write ]");
    const Operation& get = model->operations[0];
    // The empty list alone would not tell whether the operation states its own security, so
    // ownSecurity is checked beside it. The document level asks for credentials, and this
    // operation does not inherit that.
    EXPECT_TRUE(get.ownSecurity);
    EXPECT_TRUE(get.security.empty()); // "security: []": no credentials
    const Operation& put = model->operations[1];
    EXPECT_EQ(describe(put.security), "[][oauth:admin ]"); // without credentials, or with oauth
    const Operation& items = model->operations[2];
    // The alternative goes as a whole. Had it stayed without its scheme, the text would be "[]",
    // which is how the PUT above spells a call without credentials.
    EXPECT_EQ(describe(items.security), ""); // its only alternative names an unknown scheme
    EXPECT_NE(joined(diagnostics).find("the security requirement names the unknown scheme \"nowhere\""),
              std::string::npos);

    // The three operations cover one level each. The servers of the operation win over those of
    // the path, and those of the path over the document's, which serve only where nothing nearer
    // is given.
    EXPECT_EQ(get.serverLevel, Operation::ServerLevel::Path);
    EXPECT_EQ(get.servers.at(0).url, "https://pets.example.com");
    EXPECT_EQ(put.serverLevel, Operation::ServerLevel::Operation);
    EXPECT_EQ(put.servers.at(0).url, "https://admin.example.com");
    EXPECT_EQ(items.serverLevel, Operation::ServerLevel::Document);
    const Server& server = items.servers.at(0);
    // The URL keeps its {region} template. The default and the allowed values stand apart in
    // variables, so the default is not yet put into the URL.
    EXPECT_EQ(server.url, "https://{region}.example.com/v1");
    ASSERT_EQ(server.variables.size(), 1u);
    EXPECT_EQ(server.variables[0].name, "region");
    EXPECT_EQ(server.variables[0].defaultValue, "eu");
    EXPECT_EQ(server.variables[0].enumValues, (std::vector<std::string>{"eu", "us"}));
    EXPECT_EQ(server.variables[0].description, "Where");
}

TEST_F(OperationModel, SecuritySchemesOfEveryKind) {
    const Components& components = model->components;
    EXPECT_EQ(components.securitySchemes.size(), 6u); // "broken" puts its key in a body
    // The lookup gives null for a name it does not hold, as the last check of this test shows. The
    // lines between follow the pointer unchecked, so they may only name schemes that the YAML
    // defines properly.
    const SecurityScheme* apiKey = components.securityScheme("apiKey");
    EXPECT_EQ(apiKey->type, SecuritySchemeType::ApiKey);
    EXPECT_EQ(apiKey->parameterName, "X-Api-Key");
    EXPECT_EQ(apiKey->in, ApiKeyLocation::Header);
    EXPECT_EQ(components.securityScheme("cookie")->in, ApiKeyLocation::Cookie);
    EXPECT_EQ(components.securityScheme("basic")->scheme, "basic");
    EXPECT_EQ(components.securityScheme("bearer")->bearerFormat, "JWT");
    const SecurityScheme* oauth = components.securityScheme("oauth");
    // The flow may be absent, so this check is fatal and comes before the flow is read.
    ASSERT_TRUE(oauth->flows.clientCredentials);
    EXPECT_EQ(oauth->flows.clientCredentials->tokenUrl, "https://auth.example.com/token");
    EXPECT_EQ(oauth->flows.clientCredentials->scopes.size(), 3u);
    EXPECT_EQ(components.securityScheme("oidc")->type, SecuritySchemeType::OpenIdConnect);
    EXPECT_EQ(components.securityScheme("broken"), nullptr);
}

// One matching tag is enough for an operation to stay: no operation has "nobody", yet the PUT is
// kept for "admin". A tag that matches nothing gives a warning and leaves the model standing.
TEST(OperationFilter, TagsKeepOnlyTheirOperations) {
    Diagnostics diagnostics;
    auto model = resolveFile("operations.yaml", diagnostics, {"admin", "nobody"});
    ASSERT_TRUE(model);
    ASSERT_EQ(model->operations.size(), 1u);
    EXPECT_EQ(model->operations[0].method, HttpMethod::Put);
    EXPECT_NE(joined(diagnostics).find("warning: no operation has the tag \"nobody\""), std::string::npos);
}

} // namespace
