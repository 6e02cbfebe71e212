/*
 * Checks how a parameter's text is built in two steps: the style functions turn a style, a name
 * and flags into a prefix, suffix, delimiter and assign operator, and serializeJsonValue joins a
 * JSON value with the last three. One table pins the pieces alone; a second feeds them to the
 * serializer and also pins the result and the warning it logs. Both steps must get the same flags,
 * since the pieces for an object differ from those for an array or scalar. The remaining tests
 * cover the caller's prefix, the text of warnings, values built in code and concurrent calls.
 */
#include <VessaOpenApiCommon/VOAISerialization.h>

#include <VessaCore/VJsonArray.h>
#include <VessaCore/VJsonDocument.h>
#include <VessaCore/VJsonObject.h>
#include <VessaCore/VJsonValue.h>

#include "support/MessageCapture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <thread>
#include <vector>

using namespace VessaOpenApiCommon;

namespace {

// The empty flag set. It has the set's type while E, O and P are single flags; the tables mix
// both, and E | O combines two flags into a set.
constexpr SerializationFlags None;
constexpr SerializationFlag E = SerializationFlag::Explode;
constexpr SerializationFlag O = SerializationFlag::ObjectValue;
constexpr SerializationFlag P = SerializationFlag::PercentEncode;

std::string utf8(const VString& s) {
    return s.toStdString();
}

// Any JSON value, scalars included, from its text.
VJsonValue json(const std::string& text) {
    // The text is wrapped in brackets so that a bare scalar becomes an array document: 3 is parsed
    // as [3], and element 0 is handed back. A parse error is recorded as a failure naming the
    // text, but does not stop the test.
    VJsonParseError error;
    const VJsonDocument doc = VJsonDocument::fromJson(VByteArray("[" + text + "]"), &error);
    EXPECT_EQ(error.error, VJsonParseError::NoError) << text;
    return doc.array().at(0);
}

// Runs the four piece functions over each row. The prefix function takes only the style, so its
// column is the same for every flag combination of a style.
TEST(ParamStylePieces, EachStyleAndFlagCombinationGivesItsPieces) {
    struct Case {
        const char* style;
        SerializationFlags flags;
        const char* prefix;
        const char* suffix; // for the name "id"
        const char* delimiter;
        const char* assign;
    };
    // Unexploded objects use the same text as delimiter and assign operator, so keys and values
    // form one flat list such as B,150,G,200. For deepObject the suffix is the bare name without
    // "=", because the serializer still has to put [key] between the name and the operator: color,
    // [B], =, 150.
    const std::vector<Case> cases = {
        {"matrix", None, ";", "id=", ",", ""},
        {"matrix", E, ";", "id=", ";", ""},
        {"matrix", O, ";", "id=", ",", ","},
        {"matrix", E | O, ";", "", ";", "="},
        {"label", None, ".", "", ",", ""},
        {"label", E, ".", "", ".", ""},
        {"label", O, ".", "", ",", ","},
        {"label", E | O, ".", "", ".", "="},
        {"form", None, "?", "id=", ",", ""},
        {"form", E, "?", "id=", "&", ""},
        {"form", O, "?", "id=", ",", ","},
        {"form", E | O, "?", "", "&", "="},
        {"simple", None, "", "", ",", ""},
        {"simple", E, "", "", ",", ""},
        {"simple", O, "", "", ",", ","},
        {"simple", E | O, "", "", ",", "="},
        {"spaceDelimited", None, "?", "id=", "%20", ""},
        {"spaceDelimited", E, "?", "id=", "%20", ""},
        {"spaceDelimited", O, "?", "id=", "%20", "%20"},
        {"spaceDelimited", E | O, "?", "id=", "%20", "%20"},
        {"pipeDelimited", None, "?", "id=", "%7C", ""},
        {"pipeDelimited", E, "?", "id=", "%7C", ""},
        {"pipeDelimited", O, "?", "id=", "%7C", "%7C"},
        {"pipeDelimited", E | O, "?", "id=", "%7C", "%7C"},
        {"deepObject", None, "?", "id", "&", ""},
        {"deepObject", E, "?", "id", "&", ""},
        {"deepObject", O, "?", "id", "&", "="},
        {"deepObject", E | O, "?", "id", "&", "="},
        // PercentEncode is for the serializer and shapes no piece.
        {"form", E | O | P, "?", "", "&", "="},
        {"deepObject", O | P, "?", "id", "&", "="},
        // Recognised by length: six characters other than "matrix" are simple, four are form.
        {"MATRIX", E, "", "", ",", ""},
        {"Matrix", E | O, "", "", ",", "="},
        {"FORM", E, "?", "id=", "&", ""},
        {"abcd", E | O, "?", "", "&", "="},
        {"LABEL", E, ".", "", ".", ""},
        {"pipedelimited", O, "?", "id=", "%7C", "%7C"},
        // Any other length takes the default row.
        {"", None, "?", "id", "&", ""},
        {"", O, "?", "id", "&", "="},
        {"deepobject", O, "?", "id", "&", "="},
        {"x", E, "?", "id", "&", ""},
    };
    for (const Case& c : cases) {
        // The expectations below carry no text of their own, so this trace tells which style and
        // flags a failure belongs to.
        SCOPED_TRACE(std::string(c.style) + " flags " + std::to_string(c.flags.toInt()));
        EXPECT_EQ(utf8(getParamStylePrefix(c.style)), c.prefix);
        EXPECT_EQ(utf8(getParamStyleSuffix(c.style, "id", c.flags)), c.suffix);
        EXPECT_EQ(utf8(getParamStyleDelimiter(c.style, c.flags)), c.delimiter);
        EXPECT_EQ(utf8(getParamStyleAssignOperator(c.style, c.flags)), c.assign);
    }
}

// The style functions do not encode the name: "a b=é" keeps its space and its own "=", and the
// style's "=" is added after it. An empty name still leaves the "=", and label ignores the name
// altogether.
TEST(ParamStylePieces, NameIsUsedAsGivenInTheNamePart) {
    EXPECT_EQ(getParamStyleSuffix("deepObject", "color", O), VString("color"));
    EXPECT_EQ(getParamStyleSuffix("form", "a b=é", None), VString("a b=é="));
    EXPECT_EQ(getParamStyleSuffix("form", "", E), VString("="));
    EXPECT_TRUE(getParamStyleSuffix("label", "anything", E | O).isEmpty());
}

// One row of the serializer table: the inputs, the pieces expected from them, the text expected
// from the serializer and the warning, if there is one. The char pointers are not owned; the rows
// point them at string literals, which live as long as the program.
struct SerializeCase {
    const char* what;
    const char* style;
    SerializationFlags flags;
    const char* name;
    std::string value; // JSON text
    // The pieces the style functions give, checked before they are handed to the serializer.
    const char* suffix;
    // Goes between array items or between an object's key-value pairs, and never after the last
    // one.
    const char* delimiter;
    // Goes between a key and its value, so it is empty in the rows for arrays and scalars.
    const char* assign;
    const char* result;
    const char* warning; // start of the one expected warning, or null for none
};

// The table is a local static, built on the first call, so it does not depend on the order in
// which globals are initialized. The reference stays valid for the whole run.
const std::vector<SerializeCase>& serializeCases() {
    // The keys are deliberately not in sorted order here; the results list them as B, G, R because
    // the JSON object holds its keys sorted.
    static const std::string rgb = R"({"R": 100, "G": 200, "B": 150})";
    // Exploded form and matrix repeat the name part after each delimiter: id=, 3, &, id=, 4. The
    // style "FORM" gets the same pieces but no repetition, giving id=3&4&5. Encoding applies to
    // items, keys and brackets, not to the joined text, or the delimiter %7C would turn into
    // %257C. Containers and nulls inside a container give empty text silently, while a null at the
    // top level warns. An empty array keeps its name part; an empty object gives nothing at all.
    static const std::vector<SerializeCase> cases = {
        // Arrays.
        {"form exploded array repeats the name", "form", E, "id", "[3, 4, 5]", "id=", "&", "",
         "id=3&id=4&id=5", nullptr},
        {"form array", "form", None, "id", "[3, 4, 5]", "id=", ",", "", "id=3,4,5", nullptr},
        {"matrix exploded array repeats the name", "matrix", E, "id", "[3, 4, 5]", "id=", ";", "",
         "id=3;id=4;id=5", nullptr},
        {"matrix array", "matrix", None, "id", "[3, 4, 5]", "id=", ",", "", "id=3,4,5", nullptr},
        {"label exploded array", "label", E, "id", "[3, 4, 5]", "", ".", "", "3.4.5", nullptr},
        {"label array", "label", None, "id", "[3, 4, 5]", "", ",", "", "3,4,5", nullptr},
        {"simple array", "simple", None, "id", "[3, 4, 5]", "", ",", "", "3,4,5", nullptr},
        {"simple exploded array", "simple", E, "id", "[3, 4, 5]", "", ",", "", "3,4,5", nullptr},
        {"spaceDelimited array", "spaceDelimited", None, "id", "[3, 4, 5]", "id=", "%20", "", "id=3%204%205",
         nullptr},
        {"spaceDelimited exploded array", "spaceDelimited", E, "id", "[3, 4, 5]", "id=", "%20", "",
         "id=3%204%205", nullptr},
        {"pipeDelimited exploded array does not repeat the name", "pipeDelimited", E, "id", "[3, 4, 5]",
         "id=", "%7C", "", "id=3%7C4%7C5", nullptr},
        {"a form-length style other than form does not repeat the name", "FORM", E, "id", "[3, 4, 5]",
         "id=", "&", "", "id=3&4&5", nullptr},
        {"single item", "form", E, "id", "[7]", "id=", "&", "", "id=7", nullptr},
        {"mixed scalars", "form", None, "id", R"([true, false, 1.5, -2, "x", ""])", "id=", ",", "",
         "id=true,false,1.5,-2,x,", nullptr},
        {"nested items give empty text", "form", None, "id", R"([1, [2], {"a": 1}, null, 3])", "id=", ",", "",
         "id=1,,,,3", nullptr},
        {"percent-encoded items, name part and delimiter kept", "form", E | P, "id", R"(["a,b", "c/d"])",
         "id=", "&", "", "id=a%2Cb&id=c%2Fd", nullptr},
        {"percent-encoding never touches the delimiter", "pipeDelimited", P, "id", R"(["a|b", "c"])",
         "id=", "%7C", "", "id=a%7Cb%7Cc", nullptr},
        {"empty array gives the name part", "form", None, "id", "[]", "id=", ",", "",
         "id=", "serializeArrayValue: array is empty!"},
        {"empty array, simple", "simple", E, "id", "[]", "", ",", "", "",
         "serializeArrayValue: array is empty!"},
        // Objects.
        {"form exploded object, keys in order", "form", E | O, "color", rgb, "", "&", "=",
         "B=150&G=200&R=100", nullptr},
        {"form object", "form", O, "color", rgb, "color=", ",", ",", "color=B,150,G,200,R,100", nullptr},
        {"matrix exploded object", "matrix", E | O, "color", rgb, "", ";", "=", "B=150;G=200;R=100", nullptr},
        {"matrix object", "matrix", O, "color", rgb, "color=", ",", ",", "color=B,150,G,200,R,100", nullptr},
        {"label exploded object", "label", E | O, "color", rgb, "", ".", "=", "B=150.G=200.R=100", nullptr},
        {"label object", "label", O, "color", rgb, "", ",", ",", "B,150,G,200,R,100", nullptr},
        {"simple exploded object", "simple", E | O, "color", rgb, "", ",", "=", "B=150,G=200,R=100", nullptr},
        {"simple object", "simple", O, "color", rgb, "", ",", ",", "B,150,G,200,R,100", nullptr},
        {"spaceDelimited object drops the whole last delimiter", "spaceDelimited", O, "color", rgb,
         "color=", "%20", "%20", "color=B%20150%20G%20200%20R%20100", nullptr},
        {"pipeDelimited object", "pipeDelimited", O, "color", rgb, "color=", "%7C", "%7C",
         "color=B%7C150%7CG%7C200%7CR%7C100", nullptr},
        {"deepObject", "deepObject", O, "color", rgb, "color", "&", "=",
         "color[B]=150&color[G]=200&color[R]=100", nullptr},
        {"deepObject exploded is the same", "deepObject", E | O, "color", rgb, "color", "&", "=",
         "color[B]=150&color[G]=200&color[R]=100", nullptr},
        {"deepObject percent-encoded brackets", "deepObject", O | P, "color", rgb, "color", "&", "=",
         "color%5BB%5D=150&color%5BG%5D=200&color%5BR%5D=100", nullptr},
        {"deepObject single member", "deepObject", O, "p", R"({"k": "v"})", "p", "&", "=", "p[k]=v", nullptr},
        {"upper-case keys sort first", "form", E | O, "o", R"({"b": 1, "B": 2, "a": 3})", "", "&", "=",
         "B=2&a=3&b=1", nullptr},
        {"percent-encoded keys and values", "form", E | O | P, "o", R"({"a b": "c&d", "é": "€"})", "", "&",
         "=", "a%20b=c%26d&%C3%A9=%E2%82%AC", nullptr},
        {"keys and values as they are without PercentEncode", "form", E | O, "o", R"({"a b": "c&d"})", "",
         "&", "=", "a b=c&d", nullptr},
        {"nested members give empty text", "form", E | O, "o",
         R"({"a": [1], "b": 2, "c": {"x": 1}, "d": null})", "", "&", "=", "a=&b=2&c=&d=", nullptr},
        {"deepObject nested member gives name, key and operator", "deepObject", O, "color",
         R"({"a": {"x": 1}, "b": 2})", "color", "&", "=", "color[a]=&color[b]=2", nullptr},
        {"empty object gives nothing, not even the name", "form", O, "color", "{}", "color=", ",", ",", "",
         "Serialized VJsonValue::Object is empty!"},
        {"empty object, deepObject", "deepObject", O, "color", "{}", "color", "&", "=", "",
         "Serialized VJsonValue::Object is empty!"},
        // Scalars.
        {"string with a space, percent-encoded", "form", P, "id", R"("a b")", "id=", ",", "", "id=a%20b",
         nullptr},
        {"string with a space as it is", "form", None, "id", R"("a b")", "id=", ",", "", "id=a b", nullptr},
        {"unreserved characters stay when encoding", "form", P, "id", R"("Az09-._~")", "id=", ",", "",
         "id=Az09-._~", nullptr},
        {"reserved and non-ASCII characters encoded", "form", P, "id", R"("a/b?c=d&e é")", "id=", ",", "",
         "id=a%2Fb%3Fc%3Dd%26e%20%C3%A9", nullptr},
        {"empty string", "form", None, "id", R"("")", "id=", ",", "", "id=", nullptr},
        {"non-ASCII text as it is", "form", None, "id", R"("é€ 𝄞")", "id=", ",", "", "id=é€ 𝄞", nullptr},
        {"non-ASCII keys as they are", "form", E | O, "o", R"({"ключ": "значение"})", "", "&", "=",
         "ключ=значение", nullptr},
        {"double with exponent, encoded", "form", P, "n", "1e21", "n=", ",", "", "n=1e%2B21", nullptr},
        {"boolean simple", "simple", None, "flag", "true", "", ",", "", "true", nullptr},
        {"boolean false, matrix", "matrix", None, "flag", "false", "flag=", ",", "", "flag=false", nullptr},
        {"64-bit integer exact", "form", None, "n", "9007199254740993", "n=", ",", "", "n=9007199254740993",
         nullptr},
        {"negative integer", "label", None, "n", "-42", "", ",", "", "-42", nullptr},
        {"double, shortest form", "form", None, "n", "0.1", "n=", ",", "", "n=0.1", nullptr},
        {"string in deepObject", "deepObject", None, "q", R"("v")", "q", "&", "", "qv", nullptr},
        {"null gives the name part", "form", None, "id", "null", "id=", ",", "",
         "id=", "Parameter serialization is not supported for the value:"},
        {"null, simple", "simple", None, "id", "null", "", ",", "", "",
         "Parameter serialization is not supported for the value:"},
    };
    return cases;
}

// An empty fixture that only carries the row type; the instantiation below makes one test per
// table row.
class Serialize : public ::testing::TestWithParam<SerializeCase> {};

// Builds the options the way a caller does, from the style functions, and checks each piece before
// the result, so a failing row shows whether the pieces or the joining went wrong.
TEST_P(Serialize, PiecesAndResult) {
    const SerializeCase& c = GetParam();
    SerializationOptions options;
    options.style = c.style;
    options.suffix = getParamStyleSuffix(c.style, c.name, c.flags);
    options.delimiter = getParamStyleDelimiter(c.style, c.flags);
    options.assignOperator = getParamStyleAssignOperator(c.style, c.flags);
    options.flags = c.flags;
    EXPECT_EQ(utf8(options.suffix), c.suffix);
    EXPECT_EQ(utf8(options.delimiter), c.delimiter);
    EXPECT_EQ(utf8(options.assignOperator), c.assign);

    const VJsonValue value = json(c.value);
    // Starts after the JSON text is parsed, so the messages counted below come from the serializer
    // call.
    MessageCapture capture;
    EXPECT_EQ(utf8(serializeJsonValue(value, options)), c.result);
    const std::vector<CapturedMessage> messages = capture.messages();
    // A row without a warning demands silence, with no message of any type. The streamed front()
    // is evaluated only when the check fails, that is, when there is at least one message.
    if (!c.warning) {
        EXPECT_TRUE(messages.empty()) << messages.front().text;
        return;
    }
    // Exactly one message is expected, and the test must stop otherwise because messages[0] is
    // read next.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].type, VMsgType::Warning);
    EXPECT_EQ(messages[0].category, "default");
    EXPECT_FALSE(messages[0].hasSourceLocation);
    // Compares only as many characters as the row gives, because the text after the lead depends
    // on the value. A message shorter than that fails the comparison without throwing.
    EXPECT_EQ(messages[0].text.substr(0, std::string(c.warning).size()), c.warning);
}

// The generator turns each row's description into a test name. GoogleTest wants names that are
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, Serialize, ::testing::ValuesIn(serializeCases()),
                         [](const ::testing::TestParamInfo<SerializeCase>& info) {
                             // The index keeps names unique even if two descriptions become equal
                             // once their punctuation is replaced. Row 1, "form array", becomes
                             // 1_form_array.
                             std::string name = std::to_string(info.index) + "_";
                             // The cast matters because isalnum is undefined for negative values,
                             // which a plain char can hold for non-ASCII bytes.
                             for (const char* p = info.param.what; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// Arrays have no keys, so the third field, the assign operator, is left empty in both option sets.
TEST(SerializeJsonValue, WholeParametersWithTheCallersPrefix) {
    // The caller writes the prefix; the serializer never does.
    SerializationOptions options{"matrix", getParamStyleSuffix("matrix", "id", E), VString(),
                                 getParamStyleDelimiter("matrix", E), E};
    // The prefix appears once, while the suffix is repeated for each item: ";" followed by "id=3",
    // ";", "id=4", ";", "id=5".
    EXPECT_EQ(utf8(getParamStylePrefix("matrix") + serializeJsonValue(json("[3, 4, 5]"), options)),
              ";id=3;id=4;id=5");
    // Label has no name part, so the suffix is empty too, and the "." in front of 3 comes from the
    // prefix alone.
    SerializationOptions label{"label", VString(), VString(), getParamStyleDelimiter("label", E), E};
    EXPECT_EQ(utf8(getParamStylePrefix("label") + serializeJsonValue(json("[3, 4, 5]"), label)), ".3.4.5");
}

// A default-constructed value and an undefined one both yield just the name part, with one warning
// each.
TEST(SerializeJsonValue, NullWarningCarriesTheValuesRendering) {
    SerializationOptions options{"form", "id=", VString(), ",", None};
    MessageCapture capture;
    EXPECT_EQ(serializeJsonValue(VJsonValue(), options), VString("id="));
    EXPECT_EQ(serializeJsonValue(VJsonValue(VJsonValue::Undefined), options), VString("id="));
    const std::vector<std::string> warnings = capture.warnings();
    ASSERT_EQ(warnings.size(), 2u);
    const std::string lead = "Parameter serialization is not supported for the value: ";
    // The lead ends in a space, so the size check proves that some rendering of the value follows
    // it.
    for (const std::string& w : warnings) {
        EXPECT_EQ(w.substr(0, lead.size()), lead);
        EXPECT_GT(w.size(), lead.size()) << w;
    }
    // Null and undefined must be rendered differently, or the log could not tell them apart.
    EXPECT_NE(warnings[0], warnings[1]);
}

// Members are inserted as z, a, m and come out as a, m, z, so the insertion order has no effect on
// the text.
TEST(SerializeJsonValue, ValuesBuiltInCodeSerializeLikeParsedOnes) {
    VJsonObject object;
    // 2 to the power 53 is 9007199254740992, and it must appear with all its digits, not in
    // exponent form.
    object.insert(VString("z"), VJsonValue(std::int64_t(1) << 53));
    object.insert(VString("a"), VJsonValue(2.5));
    object.insert(VString("m"), VJsonValue("x y"));
    // The suffix is empty because an exploded object writes its own keys in place of the name. The
    // "=" is the assign operator and the "&" the delimiter; the two fields are both text, so their
    // order matters.
    SerializationOptions options{"form", VString(), "=", "&", E | O | P};
    EXPECT_EQ(utf8(serializeJsonValue(VJsonValue(object), options)), "a=2.5&m=x%20y&z=9007199254740992");
    VJsonArray array;
    array.append(VJsonValue(true));
    array.append(VJsonValue(3));
    SerializationOptions simple{"simple", VString(), VString(), ",", None};
    EXPECT_EQ(utf8(serializeJsonValue(VJsonValue(array), simple)), "true,3");
}

// Eight threads serialize the same const value 200 times each, every call with percent-encoding,
// and each must end with the same text.
TEST(SerializeJsonValue, RunsConcurrentlyWithoutSharedState) {
    const VJsonValue value = json(R"({"R": 100, "G": 200, "B": 150})");
    std::vector<std::thread> threads;
    // Sized before any thread starts and not resized later, so each thread writes only its own
    // element and no lock is needed.
    std::vector<std::string> results(8);
    for (int t = 0; t < 8; ++t) {
        // The index is captured by value because the loop changes it while the threads run. The
        // value and the results are captured by reference and stay alive until the joins below.
        threads.emplace_back([&, t] {
            SerializationOptions options{"deepObject", "color", "=", "&", O | P};
            for (int i = 0; i < 200; ++i)
                results[t] = utf8(serializeJsonValue(value, options));
        });
    }
    // All threads must be joined before the results are read: the join makes their writes visible
    // here, and destroying a thread that is still joinable would terminate the program.
    for (std::thread& t : threads)
        t.join();
    for (const std::string& r : results)
        EXPECT_EQ(r, "color%5BB%5D=150&color%5BG%5D=200&color%5BR%5D=100");
}

} // namespace
