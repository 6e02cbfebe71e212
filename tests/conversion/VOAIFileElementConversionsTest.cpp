/*
 * Checks conversions of a file element, where the element only names a local file and the content
 * is read from or saved to that file. Writing forms read the file, and parsing forms save into it
 * while leaving the element itself as it was. The fixture gives each test a temporary directory
 * and helpers that reach the files directly, so the disk is checked independently of the library.
 */
#include <VessaOpenApiCommon/VOAIConversions.h>
#include <VessaOpenApiCommon/VOAIHttpFileElement.h>

#include <VessaCore/VJsonObject.h>
#include <VessaCore/VJsonValue.h>

#include "support/MessageCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace VessaOpenApiCommon;

namespace {

// Each test works in a fresh directory of its own.
class FileElementConversions : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array rather than a pointer to a literal, because mkdtemp replaces the six X
        // characters in place.
        char pattern[] = "/tmp/voai-file-conversions-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string path(const char* name) const { return (m_dir / name).string(); }
    VOAIHttpFileElement element(const char* name) const {
        VOAIHttpFileElement e(VString::fromUtf8(path(name)));
        e.setVariableName(VString("upload"));
        e.setMimeType(VString("application/octet-stream"));
        return e;
    }
    // The stream is a temporary, so it is flushed and closed at the end of the statement and a
    // conversion that follows sees the whole content.
    void write(const char* name, const std::string& content) const {
        std::ofstream(path(name), std::ios::binary) << content;
    }
    // A file that cannot be opened reads as an empty string.
    std::string read(const char* name) const {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path m_dir;
};

TEST_F(FileElementConversions, TextAndJsonFormsReadTheLocalFile) {
    write("text", "Zo\xc3\xab");
    write("object", R"({"b":[1,2],"a":true})");
    write("array", "[1,2]");
    EXPECT_EQ(toStringValue(element("text")), VString(u"Zo\u00eb"));
    // The file has "b" before "a", but the keys come back sorted. The array in the next check is
    // valid JSON, yet only objects are taken, so it yields an empty object.
    EXPECT_EQ(toJsonValue(element("object")).toObject().keys(), (VStringList{VString("a"), VString("b")}));
    EXPECT_EQ(toJsonValue(element("array")), VJsonValue(VJsonObject()));
}

// A null file stands for an element with no local name. The conversion is a std::function because
// one of the rows captures local data.
struct SaveRow {
    const char* name;
    const char* file;
    std::function<bool(VOAIHttpFileElement&)> convert;
    bool result;
    std::string content; // of the file afterwards (when the conversion succeeds)
    const char* message; // the one debug message expected, if any
};

TEST_F(FileElementConversions, ParsesSaveIntoTheFileAndNeverChangeTheElement) {
    // The length is given because the data starts with a zero byte, at which a constructor taking
    // only the pointer would stop.
    const std::string binary("\x00\x01\xff\x80", 4);
    const SaveRow rows[] = {
        {"text is saved as UTF-8", "a",
         [](VOAIHttpFileElement& e) { return fromStringValue(VString(u"Zo\u00eb"), e); }, true, "Zo\xc3\xab",
         nullptr},
        {"raw bytes are saved as they are", "b",
         [&](VOAIHttpFileElement& e) { return fromByteArray(VByteArray(binary.data(), 4), e); }, true, binary,
         nullptr},
        {"JSON object is saved compact", "c",
         [](VOAIHttpFileElement& e) {
             VJsonObject object;
             object.insert(VString("k"), VJsonValue(1));
             return fromJsonValue(e, VJsonValue(object));
         },
         true, R"({"k":1})", nullptr},
        {"JSON other than an object saves an empty object", "d",
         [](VOAIHttpFileElement& e) { return fromJsonValue(e, VJsonValue(5)); }, true, "{}", nullptr},
        {"no local file name", nullptr,
         [](VOAIHttpFileElement& e) { return fromStringValue(VString("x"), e); }, false, "",
         "Local filename is empty, skipping save."},
        {"no local file name for bytes", nullptr,
         [](VOAIHttpFileElement& e) { return fromByteArray(VByteArray("x"), e); }, false, "",
         "Local filename is empty, skipping save."},
    };
    for (const SaveRow& row : rows) {
        SCOPED_TRACE(row.name);
        VOAIHttpFileElement target = row.file ? element(row.file) : VOAIHttpFileElement();
        // Elements with a file also carry a variable name and MIME type, so the comparison covers
        // more than the path.
        const VOAIHttpFileElement before = target;
        MessageCapture capture;
        EXPECT_EQ(row.convert(target), row.result);
        EXPECT_TRUE(comparesEqual(target, before));
        if (row.file) {
            EXPECT_EQ(read(row.file), row.content);
        }
        if (row.message) {
            EXPECT_EQ(capture.debugs(), std::vector<std::string>{row.message});
        } else {
            EXPECT_TRUE(capture.empty());
        }
    }
}

TEST_F(FileElementConversions, SaveIntoAMissingDirectoryFails) {
    // The "missing" directory is not created, so the save cannot open its file. Only the number of
    // messages is checked, not the wording.
    VOAIHttpFileElement target(VString::fromUtf8(path("missing/file")));
    MessageCapture capture;
    EXPECT_FALSE(fromByteArray(VByteArray("x"), target));
    EXPECT_EQ(capture.debugs().size(), 1u);
}

} // namespace
