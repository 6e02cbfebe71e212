// The file element: shared records and copy on write, removal of temporary files with the last
// copy, whole-file saving and loading with their debug messages, and the text and JSON conversions.
#include <VessaOpenApiCommon/VOAIHttpFileElement.h>

#include <VessaCore/VJsonArray.h>
#include <VessaCore/VJsonObject.h>

#include "support/MessageCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace VessaOpenApiCommon;
namespace fs = std::filesystem;

namespace {

// Each test works in a new directory of its own. Elements are locals of the test bodies and are
// destroyed before TearDown, so the removal of temporary files comes from the elements and not
// from this cleanup.
class FileElement : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the template has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/voai-file-element-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        // With an error code, remove_all reports trouble without throwing, so a failed cleanup
        // doesn't fail the test.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    VString vpath(const std::string& name) const { return VString::fromStdString(path(name)); }
    void write(const std::string& name, const std::string& content) const {
        // The stream is a temporary that is closed at the end of the statement, so the content is
        // on disk when write() returns. Existing content is replaced.
        std::ofstream(path(name), std::ios::binary) << content;
    }
    // A missing file also reads as an empty string, so tests that care about the difference check
    // fs::exists separately.
    std::string read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The caller must keep the returned element: the file lives as long as some copy of it does,
    // and discarding the result would remove the file at once.
    VOAIHttpFileElement temporaryFile(const std::string& name) const {
        write(name, "data");
        VOAIHttpFileElement element(vpath(name));
        element.setTemporary(true);
        return element;
    }

    fs::path dir;
};

} // namespace

TEST_F(FileElement, DefaultElementIsUnsetAndRefusesFileAccessWithDebugMessages) {
    MessageCapture capture;
    VOAIHttpFileElement e;
    EXPECT_FALSE(e.isSet());
    EXPECT_FALSE(e.isTemporary());
    EXPECT_TRUE(e.variableName().isEmpty());
    EXPECT_TRUE(e.filename().isEmpty());
    EXPECT_TRUE(e.mimeType().isEmpty());
    EXPECT_TRUE(e.requestFilename().isEmpty());

    // The text and JSON conversions go through the same save and load steps, so each of these six
    // calls logs one message: three about saving, then three about reading. The getters above log
    // nothing.
    EXPECT_FALSE(e.saveToLocalFile("x"));
    EXPECT_FALSE(e.fromStringValue("x"));
    EXPECT_FALSE(e.fromJsonValue(VJsonValue(VJsonObject())));
    EXPECT_TRUE(e.loadFromLocalFile().isEmpty());
    EXPECT_TRUE(e.asJson().isEmpty());
    // Callers can treat the result as an object without checking, since a failed read still gives
    // an object, just an empty one.
    const VJsonValue json = e.asJsonValue();
    EXPECT_TRUE(json.isObject());
    EXPECT_TRUE(json.toObject().isEmpty());

    const std::vector<std::string> save(3, "Local filename is empty, skipping save.");
    const std::vector<std::string> load(3, "Local filename is empty, skipping reading.");
    std::vector<std::string> expected = save;
    expected.insert(expected.end(), load.begin(), load.end());
    EXPECT_EQ(capture.debugs(), expected);
    for (const auto& m : capture.messages()) {
        EXPECT_EQ(m.type, VMsgType::Debug);
        EXPECT_EQ(m.category, "default");
        EXPECT_FALSE(m.hasSourceLocation);
    }
}

// isSet() tells that a file name is present, not that the file exists. A failed load returns an
// empty array, the same as for an empty file, and the debug message tells the two apart.
TEST_F(FileElement, MissingFileLoadsNothingAndNamesThePath) {
    MessageCapture capture;
    VOAIHttpFileElement e(vpath("missing.json"));
    EXPECT_TRUE(e.isSet());
    EXPECT_TRUE(e.loadFromLocalFile().isEmpty());
    EXPECT_TRUE(e.asJsonValue().toObject().isEmpty());
    // A directory is no file either.
    VOAIHttpFileElement directory(VString::fromStdString(dir.string()));
    EXPECT_TRUE(directory.loadFromLocalFile().isEmpty());
    // asJsonValue() loads the file anew, so the missing path is reported twice. Reading messages
    // give the path without quotes, unlike the saving ones.
    EXPECT_EQ(capture.debugs(), (std::vector<std::string>{"Failed to open the file " + path("missing.json"),
                                                          "Failed to open the file " + path("missing.json"),
                                                          "Failed to open the file " + dir.string()}));
}

TEST_F(FileElement, SaveFailuresNameTheFileInDoubleQuotes) {
    MessageCapture capture;
    // Missing directories are not created; a directory cannot be written as a file.
    VOAIHttpFileElement noDir(vpath("no-such-dir/a\"b.txt"));
    EXPECT_FALSE(noDir.saveToLocalFile("data"));
    EXPECT_FALSE(fs::exists(path("no-such-dir")));
    VOAIHttpFileElement directory(VString::fromStdString(dir.string()));
    EXPECT_FALSE(directory.saveToLocalFile("data"));
    // Every write to /dev/full fails.
    VOAIHttpFileElement full("/dev/full");
    EXPECT_FALSE(full.saveToLocalFile("data"));
    EXPECT_EQ(capture.debugs(), (std::vector<std::string>{
                                    "Failed to create the file \"" + path("no-such-dir/a\\\"b.txt") + "\"",
                                    "Failed to create the file \"" + dir.string() + "\"",
                                    "Failed to write data to the file \"/dev/full\""}));
    // No failure changes the element.
    EXPECT_EQ(full.filename(), VString("/dev/full"));
    EXPECT_FALSE(full.isTemporary());
}

TEST_F(FileElement, SaveReplacesTheWholeContentAndLoadReadsItBack) {
    MessageCapture capture;
    VOAIHttpFileElement e(vpath("body.bin"));
    // The length is passed because the data contains a NUL byte, at which a plain C string would
    // end. The 0xff byte is not valid UTF-8, so a detour through text would change it.
    const VByteArray binary("a\0b\xff", 4);
    EXPECT_TRUE(e.saveToLocalFile(binary));
    EXPECT_EQ(e.loadFromLocalFile(), binary);
    EXPECT_TRUE(e.saveToLocalFile("a much longer content than before"));
    // A shorter save after a longer one shows that the old content is cut off. Without that, the
    // file would hold "short" followed by the tail of the longer text.
    EXPECT_TRUE(e.saveToLocalFile("short"));
    EXPECT_EQ(read("body.bin"), "short");
    // Empty data is a valid save: it leaves a file of 0 bytes and returns true.
    EXPECT_TRUE(e.saveToLocalFile(VByteArray()));
    EXPECT_TRUE(fs::exists(path("body.bin")));
    EXPECT_EQ(fs::file_size(path("body.bin")), 0u);
    EXPECT_TRUE(capture.empty());
}

TEST_F(FileElement, TextAndJsonConversionsGoThroughTheFile) {
    VOAIHttpFileElement e(vpath("doc.json"));
    // Text is stored as UTF-8, so ü takes the two bytes C3 BC. asJson() hands back the file's text
    // as it is, without checking that it is JSON.
    EXPECT_TRUE(e.fromStringValue(VString(u"grün")));
    EXPECT_EQ(read("doc.json"), "gr\xC3\xBCn");
    EXPECT_EQ(e.asJson(), VString(u"grün"));

    VJsonObject object;
    object.insert(VString("name"), VJsonValue("Rex"));
    object.insert(VString("tags"), VJsonValue(VJsonArray()));
    EXPECT_TRUE(e.fromJsonValue(VJsonValue(object)));
    // The JSON is written compactly, without spaces or a final line break.
    EXPECT_EQ(read("doc.json"), R"({"name":"Rex","tags":[]})");
    EXPECT_EQ(e.asJsonValue(), VJsonValue(object));

    // Anything but an object is written as an empty object.
    VJsonArray array;
    array.append(VJsonValue(1));
    // Saving still succeeds for these values, and the earlier content is lost, so a true result
    // doesn't mean that the value itself was stored.
    for (const VJsonValue& v : {VJsonValue(array), VJsonValue("text"), VJsonValue(3.5), VJsonValue()}) {
        EXPECT_TRUE(e.fromJsonValue(v));
        EXPECT_EQ(read("doc.json"), "{}");
    }
    // Content that is not a JSON object reads as an empty object.
    for (const char* content : {"[1,2]", "not json", "", "\"text\"", "{\"a\":"}) {
        write("doc.json", content);
        const VJsonValue v = e.asJsonValue();
        EXPECT_TRUE(v.isObject()) << content;
        EXPECT_TRUE(v.toObject().isEmpty()) << content;
    }
}

// The name is cut from the path text after the last slash, and no file needs to exist. With
// nothing after the slash, as in "dir/", it is empty.
TEST_F(FileElement, RequestFilenameIsTheLastPathComponent) {
    EXPECT_EQ(VOAIHttpFileElement("/srv/up/photo.png").requestFilename(), VString("photo.png"));
    EXPECT_EQ(VOAIHttpFileElement("bare.txt").requestFilename(), VString("bare.txt"));
    EXPECT_EQ(VOAIHttpFileElement("dir/").requestFilename(), VString());
}

TEST_F(FileElement, EqualityComparesNamesTypeAndTemporaryFlagExactly) {
    VOAIHttpFileElement a(vpath("f.txt"));
    a.setVariableName("file");
    a.setMimeType("text/plain");
    const VOAIHttpFileElement copy = a;
    EXPECT_TRUE(comparesEqual(a, copy));
    EXPECT_EQ(a, copy);

    // This element is built separately and shares no record with a, so equality has to come from
    // comparing the fields and not just from a common record.
    VOAIHttpFileElement same(vpath("f.txt"));
    same.setVariableName("file");
    same.setMimeType("text/plain");
    EXPECT_EQ(a, same);

    // Each variant differs from a in a single field, and three of them in letter case alone, so a
    // comparison that skips a field or ignores case fails here.
    VOAIHttpFileElement temporary = same;
    temporary.setTemporary(true);
    VOAIHttpFileElement otherVariable = same;
    otherVariable.setVariableName("File");
    VOAIHttpFileElement otherMime = same;
    otherMime.setMimeType("text/Plain");
    VOAIHttpFileElement otherPath(vpath("F.txt"));
    otherPath.setVariableName("file");
    otherPath.setMimeType("text/plain");
    for (const auto* other : {&temporary, &otherVariable, &otherMime, &otherPath}) {
        EXPECT_FALSE(comparesEqual(a, *other));
        EXPECT_NE(a, *other);
    }
    // Contents do not count.
    EXPECT_EQ(VOAIHttpFileElement(vpath("x")), VOAIHttpFileElement(vpath("x")));
}

// Copies share one record until a setter is called. The setter first gives its own element a
// separate record, so the change is not seen through the others.
TEST_F(FileElement, SettersCopyASharedRecordAndLeaveOtherCopiesAlone) {
    VOAIHttpFileElement original(vpath("f"));
    original.setMimeType("text/plain");
    original.setVariableName("v");
    VOAIHttpFileElement copy = original;
    copy.setMimeType("application/json");
    EXPECT_EQ(original.mimeType(), VString("text/plain"));
    EXPECT_EQ(copy.mimeType(), VString("application/json"));
    // The copy kept every other field.
    EXPECT_EQ(copy.variableName(), VString("v"));
    EXPECT_EQ(copy.filename(), original.filename());

    VOAIHttpFileElement another = original;
    // Here the original is changed and the copy must stay as it was, the reverse of the case
    // above. Detaching must work whichever of the two elements is modified.
    original.setTemporary(true);
    EXPECT_FALSE(another.isTemporary());
    another.setVariableName("w");
    EXPECT_EQ(original.variableName(), VString("v"));

    // Assignment shares; assigning an element to itself or to a sharer changes nothing.
    another = original;
    EXPECT_EQ(another, original);
    auto& self = another;
    another = self;
    // Both already share one record. Assignment must not let go of it in a way that loses the
    // fields or the flag.
    another = original;
    EXPECT_TRUE(another.isTemporary());
    original.setTemporary(false); // don't remove f at the end
}

// Move construction and move assignment leave the source in different states: the first leaves it
// like a default element, the second gives it the target's old record.
TEST_F(FileElement, MovedFromElementReadsAsDefaultAndTakesAssignment) {
    VOAIHttpFileElement a(vpath("a"));
    a.setMimeType("text/plain");
    VOAIHttpFileElement b(std::move(a));
    EXPECT_EQ(b.mimeType(), VString("text/plain"));
    EXPECT_FALSE(a.isSet()); // NOLINT(bugprone-use-after-move): reading a moved-from element is allowed
    EXPECT_TRUE(a.mimeType().isEmpty());
    a = b;
    EXPECT_EQ(a, b);

    VOAIHttpFileElement c(vpath("c"));
    // After the exchange b names c's file. For a temporary target this means that the old file
    // stays until the source element is gone too.
    c = std::move(b); // exchanges
    EXPECT_EQ(c.filename(), vpath("a"));
    EXPECT_EQ(b.filename(), vpath("c"));
    c.swap(b);
    EXPECT_EQ(c.filename(), vpath("c"));

    VOAIHttpFileElement d(std::move(c));
    c.setVariableName("fresh"); // a setter gives a moved-from element a new record
    EXPECT_EQ(c.variableName(), VString("fresh"));
    EXPECT_TRUE(c.filename().isEmpty());
}

TEST_F(FileElement, TemporaryFileGoesWithTheLastCopyOnly) {
    {
        VOAIHttpFileElement first = temporaryFile("t.bin");
        {
            VOAIHttpFileElement second = first;
            VOAIHttpFileElement third;
            // By now three elements share the record, one by construction and one by assignment.
            // Leaving the inner block drops two of them, and the file must stay for the first.
            third = second;
        }
        EXPECT_TRUE(fs::exists(path("t.bin")));
    }
    EXPECT_FALSE(fs::exists(path("t.bin")));

    // Assigning over the last copy releases its record too.
    VOAIHttpFileElement holder = temporaryFile("u.bin");
    // Right-hand temporaries are destroyed at the end of the statement, so the old record is
    // released and the file is gone by the next line, even if the assignment just exchanges the
    // two.
    holder = VOAIHttpFileElement();
    EXPECT_FALSE(fs::exists(path("u.bin")));

    // A non-temporary element never removes its file.
    write("keep.bin", "data");
    {
        VOAIHttpFileElement keep(vpath("keep.bin"));
    }
    EXPECT_TRUE(fs::exists(path("keep.bin")));
    VOAIHttpFileElement unset = temporaryFile("unset.bin");
    // Clearing the flag on a sole owner changes what happens at release: the file outlives the
    // element although it was marked temporary before.
    unset.setTemporary(false);
    unset = VOAIHttpFileElement();
    EXPECT_TRUE(fs::exists(path("unset.bin")));
}

// Once a setter has split a shared temporary record, both records feel responsible for the same
// file. Whichever is released first removes it, although the other still names it, and the later
// removal must accept a missing file in silence.
TEST_F(FileElement, SplitTemporaryRecordsRemoveTheFileOnceWithoutComplaint) {
    MessageCapture capture;
    VOAIHttpFileElement first = temporaryFile("t.bin");
    // The copy is on the heap so that its end comes at a chosen point, after the first record has
    // been released.
    auto* second = new VOAIHttpFileElement(first);
    second->setMimeType("application/octet-stream"); // now two records carry the flag
    first = VOAIHttpFileElement();
    EXPECT_FALSE(fs::exists(path("t.bin")));
    delete second;
    EXPECT_FALSE(fs::exists(path("t.bin")));
    // A temporary element whose file never existed goes quietly too.
    {
        VOAIHttpFileElement ghost = temporaryFile("ghost.bin");
        fs::remove(path("ghost.bin"));
    }
    EXPECT_TRUE(capture.empty());
}

// Copying, assigning and destroying change the number of owners from several threads at once. A
// count that drops too low removes the file early, and one that stays too high leaves it behind.
TEST_F(FileElement, CopiesMadeAndDestroyedInSeveralThreadsRemoveTheFileOnceAtTheEnd) {
    VOAIHttpFileElement original = temporaryFile("shared.bin");
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&original] {
                std::vector<VOAIHttpFileElement> copies;
                for (int i = 0; i < kRounds; ++i) {
                    copies.push_back(original);
                    VOAIHttpFileElement assigned;
                    assigned = copies.back();
                    // Copies are dropped at i = 0, 3, 6 and so on, 667 of 2000, so each thread
                    // mixes growth with release. The remaining 1333 go together when its vector is
                    // destroyed.
                    if (i % 3 == 0)
                        copies.pop_back();
                }
            });
        for (auto& th : threads)
            th.join();
    }
    // The original still holds the record, so however the threads interleaved, the file must be
    // there.
    EXPECT_TRUE(fs::exists(path("shared.bin")));

    // The last copies live in other threads: whichever goes last removes the file.
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([copy = original]() mutable {
            for (int i = 0; i < kRounds; ++i) {
                VOAIHttpFileElement local = copy;
                copy = local;
            }
        });
    // This may run while the threads are still working. It is allowed because each thread touches
    // just its own elements, and what they have in common is the shared record.
    original = VOAIHttpFileElement();
    for (auto& th : threads)
        th.join();
    // Joining comes first: until all threads have ended, one of them may still hold a copy, and
    // the file would rightly exist.
    EXPECT_FALSE(fs::exists(path("shared.bin")));
}
