// The request input: defaults, form encoding, where variables go under each layout, files and
// field MIME types, and ownership of the multipart body.
#include <VessaOpenApiCommon/VOAIHttpRequest.h>

#include "../../src/http/VOAIHttpRequestInput_p.h"

#include <VessaCore/VPointer.h>
#include <VessaNetwork/VHttpMultiPart.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace VessaOpenApiCommon;
using Input = VOAIHttpRequestInput;

namespace {

// Checks the request input by itself, without building a request from it. The tests fill an input
// through its setters and read it back through getters or through VOAIHttpRequestInputPrivate::of,
// which reaches the URL string, query, variables, MIME types and files. The layout in force at
// each addVariable call picks the store: the encoded query for UrlEncodedBody, the unencoded map
// for the other layouts. The last two tests follow who deletes a multipart body.
std::string queryOf(Input& input) {
    // FullyEncoded keeps the percent escapes in the text, so the tests compare what was stored
    // after encoding and not a readable form of it.
    return VOAIHttpRequestInputPrivate::of(input)->urlQuery.toString(VUrl::FullyEncoded).toStdString();
}

// Returns a reference into the input's private data, so it must not outlive the input.
const VMap<VString, VString>& variablesOf(Input& input) {
    return VOAIHttpRequestInputPrivate::of(input)->variables;
}

// Form decoding, the inverse of encodeFormValue.
VString formDecoded(const VString& encoded) {
    VByteArray bytes = encoded.toUtf8();
    // Has to come before the percent-decoding. "x%2By" holds an escaped plus that must come back
    // as "+"; replacing afterwards would turn it into a space.
    bytes.replace("+", " ");
    return VString::fromUtf8(VByteArray::fromPercentEncoding(bytes.view()));
}

} // namespace

TEST(RequestInput, DefaultInputIsAnEmptyGet) {
    Input input;
    EXPECT_EQ(input.httpMethod(), VString("GET"));
    EXPECT_EQ(input.variableLayout(), Input::Unset);
    EXPECT_TRUE(VOAIHttpRequestInputPrivate::of(input)->urlString.isEmpty());
    EXPECT_TRUE(input.requestBody().isEmpty());
    EXPECT_FALSE(input.isFormData());
    EXPECT_FALSE(input.hasMultiPart());
    EXPECT_EQ(input.multiPart(), nullptr);
    EXPECT_EQ(input.headers().size(), 0);
}

// The method's letter case matters later: building a request settles an Unset layout by comparing
// the exact method, so "get" and "GET" lead to different layouts.
TEST(RequestInput, ConstructorStoresUrlAndMethodAsGiven) {
    Input input("/pets", "POST");
    EXPECT_EQ(VOAIHttpRequestInputPrivate::of(input)->urlString, VString("/pets"));
    EXPECT_EQ(input.httpMethod(), VString("POST"));
    EXPECT_EQ(Input("/x", "get").httpMethod(), VString("get")); // kept exactly, letter case included
}

TEST(RequestInput, SettersStoreWhatTheyAreGiven) {
    Input input;
    input.setIsFormData(true);
    EXPECT_TRUE(input.isFormData());
    input.setRequestBody("{\"a\":1}");
    EXPECT_EQ(input.requestBody(), VByteArray("{\"a\":1}"));
    input.setVariableLayout(Input::MultipartForm);
    EXPECT_EQ(input.variableLayout(), Input::MultipartForm);

    VHttpHeaders headers;
    ASSERT_TRUE(headers.append("X-Trace", "1"));
    input.setHeaders(headers);
    // as_const picks the const overload of headers(); the plain call further down picks the one
    // that gives access to the stored headers.
    VHttpHeaders copy = std::as_const(input).headers();
    ASSERT_TRUE(copy.append("x-other", "2")); // a copy: the input keeps one header
    EXPECT_EQ(input.headers().size(), 1);
    // Appends to the input's own headers, so the count goes from one to two.
    ASSERT_TRUE(input.headers().append("x-in-place", "3"));
    EXPECT_EQ(std::as_const(input).headers().size(), 2);
}

// Text is encoded as UTF-8 bytes, with upper-case hex digits and "+" for a space. A percent sign
// gets no special treatment, so "%20" becomes "%2520" and text that is already encoded would be
// encoded twice.
TEST(RequestInput, FormEncodingKeepsUnreservedBytesAndEncodesTheRest) {
    const struct {
        // UTF-16 literals, because the lone surrogate in the last row cannot be written as valid
        // UTF-8.
        const char16_t* in;
        const char* out;
    } cases[] = {
        {u"", ""},
        {u"a b", "a+b"},
        {u"x+y&z", "x%2By%26z"},
        {u"ü", "%C3%BC"},
        {u"AZaz09-._~", "AZaz09-._~"},
        {u"%20", "%2520"},
        {u"a=b;c/d?e#f", "a%3Db%3Bc%2Fd%3Fe%23f"},
        {u"€ 😀", "%E2%82%AC+%F0%9F%98%80"},
        {u"\n\t\"'*", "%0A%09%22%27%2A"},
        {u"\xD800", "%EF%BF%BD"}, // a lone surrogate is encoded as U+FFFD
    };
    for (const auto& c : cases)
        EXPECT_EQ(encodeFormValue(VString(c.in)).toStdString(), c.out) << c.out;
}

TEST(RequestInput, FormEncodingOfEveryLatin1CharacterIsAsciiAndDecodesBack) {
    for (char16_t ch = 0; ch < 0x100; ++ch) {
        // The brackets keep the character inside the text, so one that is trimmed or ends the
        // string early, such as U+0000, shows up in the round trip.
        const VString text = VString(u"<") + VString(ch) + VString(u">");
        const VString encoded = encodeFormValue(text);
        for (char16_t unit : encoded) {
            // The unreserved characters plus "%" and "+", which the encoder itself produces for
            // escapes and spaces.
            const bool allowed = (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z') ||
                                 (unit >= u'0' && unit <= u'9') || VString(u"-._~%+").contains(unit);
            EXPECT_TRUE(allowed) << int(ch);
        }
        EXPECT_EQ(formDecoded(encoded), text) << int(ch);
    }
}

// Names are encoded like values: "a b" becomes "a+b". Pairs are appended in call order, so both
// values of "k" survive, unlike in the map used by the other layouts.
TEST(RequestInput, UrlEncodedVariablesAreEncodedAndKeptInOrderWithDuplicates) {
    Input input("/pets", "POST");
    // Must precede the addVariable calls, since the layout is consulted at each call.
    input.setVariableLayout(Input::UrlEncodedBody);
    input.addVariable("a b", "x+y&z");
    input.addVariable("k", u"ü");
    input.addVariable("k", "2");
    EXPECT_EQ(queryOf(input), "a+b=x%2By%26z&k=%C3%BC&k=2");
    EXPECT_TRUE(variablesOf(input).empty());
}

// The map holds one value per name, so "second" overwrites "first", and it is ordered by name, so
// "b" precedes "k" although it was added later. Values stay unencoded: "a b" keeps its space.
TEST(RequestInput, OtherLayoutsKeepOneUnencodedValuePerNameInNameOrder) {
    for (auto layout : {Input::Unset, Input::UrlQuery, Input::MultipartForm}) {
        Input input;
        input.setVariableLayout(layout);
        input.addVariable("k", "first");
        input.addVariable("b", "a b");
        input.addVariable("k", "second");
        const VMap<VString, VString> expected{{"b", "a b"}, {"k", "second"}};
        EXPECT_EQ(variablesOf(input), expected) << layout;
        EXPECT_EQ(queryOf(input), "") << layout;
    }
}

// Changing the layout does not move variables that are already stored. "early" stays in the map
// and "late" in the query, even after the final switch to MultipartForm.
TEST(RequestInput, LayoutAtTheTimeOfTheCallDecidesWhereAVariableGoes) {
    Input input("/pets", "POST");
    input.addVariable("early", "1"); // Unset: the variables map
    input.setVariableLayout(Input::UrlEncodedBody);
    input.addVariable("late", "2");
    input.setVariableLayout(Input::MultipartForm);
    EXPECT_EQ(queryOf(input), "late=2");
    EXPECT_EQ(variablesOf(input), (VMap<VString, VString>{{"early", "1"}}));
}

// A field has one MIME type and the last call wins, so "k" ends as application/json. Files are a
// list and keep the order in which they were added.
TEST(RequestInput, FieldMimeTypesAndFilesAreRecorded) {
    Input input;
    input.addFieldHeaders("k", "text/plain");
    input.addFieldHeaders("k", "application/json");
    input.addFieldHeaders("j", "text/csv");
    EXPECT_EQ(VOAIHttpRequestInputPrivate::of(input)->fieldMimeTypes,
              (VMap<VString, VString>{{"j", "text/csv"}, {"k", "application/json"}}));

    // The path does not exist, which is fine at this point: addFile records it, and whether it can
    // be read is decided when the request is built.
    input.addFile("photo", "/no/such/dir/pic.png", "image/png");
    input.addFile("doc", "notes.txt", "text/plain");
    const auto& files = VOAIHttpRequestInputPrivate::of(input)->files;
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].variableName(), VString("photo"));
    EXPECT_EQ(files[0].filename(), VString("/no/such/dir/pic.png"));
    EXPECT_EQ(files[0].mimeType(), VString("image/png"));
    // The name to send is the last component of the local path.
    EXPECT_EQ(files[0].requestFilename(), VString("pic.png"));
    EXPECT_FALSE(files[0].isTemporary());
    EXPECT_EQ(files[1].variableName(), VString("doc"));
}

// hasMultiPart depends on the layout as well as on the body, while multiPart returns the held
// pointer under any layout.
TEST(RequestInput, MultipartBodyCountsOnlyUnderTheMultipartLayout) {
    Input input("/upload", "POST");
    auto* body = new VHttpMultiPart("form-data");
    // Hands the body over to the input, so the test must not delete it.
    VOAIHttpRequestInputPrivate::of(input)->replaceMultiPart(body);
    for (auto layout : {Input::Unset, Input::UrlQuery, Input::UrlEncodedBody}) {
        input.setVariableLayout(layout);
        EXPECT_FALSE(input.hasMultiPart()) << layout;
        EXPECT_EQ(input.multiPart(), body);
    }
    input.setVariableLayout(Input::MultipartForm);
    EXPECT_TRUE(input.hasMultiPart());
}

TEST(RequestInput, TakenMultipartBodyBelongsToTheCaller) {
    // Becomes null when the object it points to is destroyed, so deletion can be observed without
    // touching freed memory.
    VPointer<VHttpMultiPart> guard;
    // Declared outside the block so that the body can outlive the input.
    std::unique_ptr<VHttpMultiPart> taken;
    {
        Input input;
        input.setVariableLayout(Input::MultipartForm);
        auto* body = new VHttpMultiPart("form-data");
        guard = body;
        VOAIHttpRequestInputPrivate::of(input)->replaceMultiPart(body);
        // The caller has to delete what it takes; the unique_ptr does so at the end of the test.
        taken.reset(input.takeMultiPart());
        EXPECT_EQ(taken.get(), body);
        EXPECT_EQ(input.takeMultiPart(), nullptr);
        EXPECT_EQ(input.multiPart(), nullptr);
        EXPECT_FALSE(input.hasMultiPart());
    }
    EXPECT_NE(guard.data(), nullptr); // the input's destruction left it alone
}

TEST(RequestInput, HeldMultipartBodyIsDeletedWhenReplacedOrWithTheInput) {
    VPointer<VHttpMultiPart> first;
    VPointer<VHttpMultiPart> second;
    {
        Input input;
        auto* a = new VHttpMultiPart("form-data");
        auto* b = new VHttpMultiPart("form-data");
        // Both guards are set before the first hand-over, because the plain pointer to the first
        // body dangles after the second replaceMultiPart call.
        first = a;
        second = b;
        VOAIHttpRequestInputPrivate::of(input)->replaceMultiPart(a);
        VOAIHttpRequestInputPrivate::of(input)->replaceMultiPart(b);
        EXPECT_EQ(first.data(), nullptr);
        EXPECT_NE(second.data(), nullptr);
    }
    // Leaving the block destroyed the input, and the body it still held went with it.
    EXPECT_EQ(second.data(), nullptr);
}
