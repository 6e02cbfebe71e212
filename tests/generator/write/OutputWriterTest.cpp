// The write stage: files land under the output folder only, unchanged files are left alone, files
// a previous run wrote and this one does not are removed, and no path or symbolic link in the way
// (nor a tampered list of the last run's files) makes it write or remove anything elsewhere.
#include "write/OutputWriter.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iterator>

using namespace VessaOpenApiGen;

namespace {

namespace fs = std::filesystem;

// Each test gets a base folder of its own, with the output folder "out" in it and, beside that,
// "elsewhere" for files the writer must leave alone. Tests run the stage through write() and then
// look at the disk, the counts and the diagnostics.
class OutputWriter : public ::testing::Test {
protected:
    void SetUp() override {
        base =
            fs::temp_directory_path() /
            ("output-writer-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
             "-" + std::to_string(::getpid()));
        // Clears what an interrupted run may have left under the same name, which would upset the
        // counts.
        fs::remove_all(base);
        fs::create_directories(base / "elsewhere");
        // Only named here, not created: the first write has to make the folder itself, and tests
        // that need something in it beforehand create it.
        root = base / "out";
    }
    // remove_all deletes a symbolic link itself and does not follow it.
    void TearDown() override { fs::remove_all(base); }

    // Starts from an empty summary and empty diagnostics, so both describe this call alone.
    bool write(const std::vector<GeneratedFile>& files) {
        summary = {};
        diagnostics = {};
        return writeFiles(root, files, diagnostics, summary);
    }

    // Gives an empty string for a file that cannot be opened, so a missing file fails a comparison
    // with expected text.
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path base;
    fs::path root;
    Diagnostics diagnostics;
    WriteSummary summary;
};

TEST_F(OutputWriter, WritesOnlyWhatChangedAndRemovesWhatTheLastRunWroteAlone) {
    ASSERT_TRUE(write({{"A.h", "a"}, {"models/B.h", "b"}, {"models/C.h", "c"}}));
    EXPECT_EQ(summary.written, 3u);
    EXPECT_EQ(read(root / "models/B.h"), "b");
    const auto stamp = fs::last_write_time(root / "A.h");

    // Against the first run A.h is the same, B.h has new text and C.h is left out: one unchanged,
    // one written, one removed.
    ASSERT_TRUE(write({{"A.h", "a"}, {"models/B.h", "b2"}}));
    EXPECT_EQ(summary.unchanged, 1u);
    EXPECT_EQ(summary.written, 1u);
    EXPECT_EQ(summary.removed, 1u);
    // The content alone would not tell whether A.h was rewritten with the same text; its time
    // does.
    EXPECT_EQ(fs::last_write_time(root / "A.h"), stamp);
    EXPECT_EQ(read(root / "models/B.h"), "b2");
    EXPECT_FALSE(fs::exists(root / "models/C.h"));
    // The manifest names this run's files, one relative path a line, with the unchanged A.h
    // included; otherwise a later run could not remove it.
    EXPECT_EQ(read(root / kManifestName), "A.h\nmodels/B.h\n");
}

TEST_F(OutputWriter, RefusesPathsThatLeaveTheFolder) {
    // Some of these would stay inside the folder, such as "./a.h", "a//b.h" or "sp ace.h", and are
    // refused all the same.
    for (const char* path : {"../escape.h", "/tmp/escape.h", "models/../../escape.h", "a//b.h", "", "./a.h",
                             "models/", "sp ace.h", "back\\slash.h"}) {
        EXPECT_FALSE(write({{path, "x"}})) << path;
        EXPECT_TRUE(diagnostics.hasErrors()) << path;
    }
    // With the root at base/out, both "../escape.h" and "models/../../escape.h" would land here.
    EXPECT_FALSE(fs::exists(base / "escape.h"));
    EXPECT_FALSE(fs::exists("/tmp/escape.h"));
}

TEST_F(OutputWriter, WritesNothingThroughASymbolicLink) {
    fs::create_directories(root);
    fs::create_directory_symlink(base / "elsewhere", root / "models");
    // A link in place of a folder on the way makes the whole write fail, unlike a link in the
    // file's own place below.
    EXPECT_FALSE(write({{"models/B.h", "b"}}));
    EXPECT_TRUE(fs::is_empty(base / "elsewhere"));

    // A link in a file's place is replaced, not followed.
    fs::remove(root / "models");
    std::ofstream(base / "elsewhere/target.h") << "theirs";
    fs::create_symlink(base / "elsewhere/target.h", root / "A.h");
    ASSERT_TRUE(write({{"A.h", "ours"}}));
    EXPECT_EQ(read(base / "elsewhere/target.h"), "theirs");
    EXPECT_EQ(read(root / "A.h"), "ours");
    EXPECT_FALSE(fs::is_symlink(root / "A.h"));
}

TEST_F(OutputWriter, ATamperedListOfTheLastRunRemovesNothingElsewhere) {
    std::ofstream(base / "elsewhere/keep.h") << "keep";
    fs::create_directories(root);
    fs::create_directory_symlink(base / "elsewhere", root / "linked");
    // Three ways to name the same file: climbing out of the root, by absolute path, and through a
    // linked folder inside the root.
    std::ofstream(root / kManifestName) << "../elsewhere/keep.h\n"
                                        << (base / "elsewhere/keep.h").string() << "\nlinked/keep.h\n";
    // Entries that may not be removed are passed over without failing the run.
    ASSERT_TRUE(write({{"A.h", "a"}}));
    EXPECT_EQ(summary.removed, 0u);
    EXPECT_TRUE(fs::exists(base / "elsewhere/keep.h"));
}

} // namespace
