/*
 * Exercises VFile, VFileInfo and VDir against the real file system and against plain path text.
 * The fixture makes a temporary directory before a test and removes it afterwards, so its tests
 * can create, truncate and delete files without meeting each other's leftovers. Tests usually set
 * up files with writeFile and read them back with contentOf; each opens its own VFile, so a result
 * comes from what reached the file and not from the state of the object under test. The plain
 * VFileInfo and VDir tests need no fixture, since they look at path strings or the current
 * directory.
 */
#include <VessaCore/VDir.h>
#include <VessaCore/VFile.h>
#include <VessaCore/VFileInfo.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string utf8(const VString& s) {
    return s.toStdString();
}

// A fresh directory per test, removed with everything in it afterwards.
class VFileTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer, and the
        // same string then holds the real directory name.
        std::string pattern = utf8(VDir::tempPath()) + "/vessa-file-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = VString::fromUtf8(pattern);
    }
    void TearDown() override { VDir(m_dir).removeRecursively(); }

    VString path(const char* name) const { return m_dir + u'/' + VString(name); }

    // Failure to open gives a marker text instead of an empty array, so a missing file can't be
    // mistaken for an empty one in a comparison.
    static VByteArray contentOf(const VString& name) {
        VFile file(name);
        if (!file.open(VIODevice::ReadOnly))
            return VByteArray("<cannot open>");
        return file.readAll();
    }

    // A failed ASSERT leaves only this helper, not the calling test, which goes on and then
    // usually fails on the content.
    static void writeFile(const VString& name, const VByteArray& data) {
        VFile file(name);
        ASSERT_TRUE(file.open(VIODevice::WriteOnly));
        ASSERT_EQ(file.write(data), data.size());
    }

    VString m_dir;
};

TEST_F(VFileTest, WriteOnlyCreatesThenTruncates) {
    const VString name = path("data.bin");
    EXPECT_FALSE(VFile::exists(name));
    writeFile(name, VByteArray("a longer first content"));
    EXPECT_TRUE(VFile::exists(name));
    EXPECT_EQ(contentOf(name), VByteArray("a longer first content"));

    // The second text is shorter on purpose: 5 bytes over 22. Without truncation the file would
    // read "shortger first content".
    writeFile(name, VByteArray("short"));
    EXPECT_EQ(contentOf(name), VByteArray("short"));

    // Opening for writing alone already empties the file.
    VFile file(name);
    ASSERT_TRUE(file.open(VIODevice::WriteOnly | VIODevice::Truncate));
    file.close();
    EXPECT_EQ(VFileInfo(name).size(), 0);
    EXPECT_EQ(contentOf(name), VByteArray());
}

TEST_F(VFileTest, NewOnlyCreatesButNeverOpensWhatIsAlreadyThere) {
    const VString name = path("new.bin");
    VFile fresh(name);
    // NewOnly is given without WriteOnly, yet the write below must succeed, so the flag implies
    // writing.
    ASSERT_TRUE(fresh.open(VIODevice::NewOnly));
    EXPECT_EQ(fresh.write(VByteArray("first")), 5);
    fresh.close();

    VFile again(name);
    EXPECT_FALSE(again.open(VIODevice::NewOnly));
    EXPECT_EQ(again.error(), VFile::ExistsError);
    // The refused open must also leave the old bytes alone, not merely return false.
    EXPECT_EQ(contentOf(name), VByteArray("first"));

    // A link, even one that points nowhere, counts as taken and is not followed.
    const VString link = path("link");
    ASSERT_EQ(::symlink(utf8(path("nowhere")).c_str(), utf8(link).c_str()), 0);
    VFile throughLink(link);
    EXPECT_FALSE(throughLink.open(VIODevice::NewOnly));
    EXPECT_EQ(throughLink.error(), VFile::ExistsError);
    // Had the link been followed, its target would now exist as a new file.
    EXPECT_FALSE(VFileInfo(path("nowhere")).exists());
}

// The content grows from "one" to "one,two" and then to "one,two,". The ReadWrite step only reads,
// and the final check shows that opening that way did not truncate.
TEST_F(VFileTest, AppendAndReadWriteKeepTheContent) {
    const VString name = path("log.txt");
    writeFile(name, VByteArray("one"));
    {
        VFile file(name);
        ASSERT_TRUE(file.open(VIODevice::WriteOnly | VIODevice::Append));
        EXPECT_EQ(file.write(VByteArray(",two")), 4);
    }
    {
        VFile file(name); // appending alone is writing
        ASSERT_TRUE(file.open(VIODevice::Append));
        EXPECT_EQ(file.write(VByteArray(",")), 1);
    }
    {
        VFile file(name);
        ASSERT_TRUE(file.open(VIODevice::ReadWrite));
        EXPECT_EQ(file.read(3), VByteArray("one"));
        EXPECT_EQ(file.pos(), 3);
        // Position 3 is the first comma; seeking to 4 skips it, so the rest reads "two,".
        EXPECT_TRUE(file.seek(4));
        EXPECT_EQ(file.readAll(), VByteArray("two,"));
        EXPECT_TRUE(file.atEnd());
    }
    EXPECT_EQ(contentOf(name), VByteArray("one,two,"));
}

TEST_F(VFileTest, LargeContentRoundTripsWhole) {
    const VString name = path("large.bin");
    VByteArray data;
    // 3145745 bytes, with the odd 17 so that the end does not fall on a round block size. The
    // shifted term in the fill changes every 512 bytes, so neighbouring stretches differ and a
    // lost or repeated one would show.
    data.resize(3 * 1024 * 1024 + 17);
    for (std::ptrdiff_t i = 0; i < data.size(); ++i)
        data[i] = char((i * 131) ^ (i >> 9));
    writeFile(name, data);
    // The size is asked of a VFile that was never opened.
    EXPECT_EQ(VFile(name).size(), data.size());
    EXPECT_EQ(contentOf(name), data);
}

TEST_F(VFileTest, MissingDirectoriesAreNotCreated) {
    const VString name = path("missing/deeper/file.txt");
    VFile file(name);
    EXPECT_FALSE(file.open(VIODevice::WriteOnly));
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.error(), VFile::OpenError);
    EXPECT_FALSE(file.errorString().isEmpty());
    EXPECT_FALSE(VFileInfo(path("missing")).exists());
    // Writing to a file that failed to open returns -1, not 0.
    EXPECT_EQ(file.write(VByteArray("x")), -1);
}

TEST_F(VFileTest, OpeningFailsForMissingFilesDirectoriesAndBadNames) {
    VFile missing(path("nothing-here"));
    EXPECT_FALSE(missing.open(VIODevice::ReadOnly));
    EXPECT_FALSE(VFileInfo(path("nothing-here")).exists()); // reading never creates

    // VFile::exists is false for a directory, while VFileInfo::exists is true for one, as the file
    // info test below expects.
    VFile directory(m_dir);
    EXPECT_FALSE(directory.open(VIODevice::ReadOnly));
    EXPECT_FALSE(VFile::exists(m_dir));

    VFile unnamed;
    EXPECT_FALSE(unnamed.open(VIODevice::ReadOnly));

    // A NUL inside a name must not shorten it to another file.
    writeFile(path("a"), VByteArray("keep"));
    // The length 5 is given explicitly because a view built from the bare literal would stop at
    // the leading NUL and be empty. A system call handed this name would see only "a", so a
    // careless open would empty that file and a careless remove would delete it.
    VFile cut(path("a") + VString(std::u16string_view(u"\0.tmp", 5)));
    EXPECT_FALSE(cut.open(VIODevice::WriteOnly));
    EXPECT_FALSE(cut.exists());
    EXPECT_FALSE(cut.remove());
    EXPECT_EQ(contentOf(path("a")), VByteArray("keep"));
}

TEST_F(VFileTest, UnreadableFilesAreReportedAndNotOpened) {
    // Permission bits don't stop root from reading, so the expectations below would fail for that
    // user.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const VString name = path("secret.txt");
    writeFile(name, VByteArray("secret"));
    // Mode 0200 leaves the owner write access only. The info object is made after this call so
    // that it describes the changed mode.
    ASSERT_EQ(::chmod(name.toUtf8().constData(), 0200), 0);
    const VFileInfo info(name);
    EXPECT_TRUE(info.exists());
    EXPECT_TRUE(info.isFile());
    EXPECT_FALSE(info.isReadable());
    EXPECT_TRUE(info.isWritable());
    VFile file(name);
    EXPECT_FALSE(file.open(VIODevice::ReadOnly));
    EXPECT_EQ(file.error(), VFile::OpenError);
}

TEST_F(VFileTest, ModesAreEnforced) {
    const VString name = path("modes.txt");
    writeFile(name, VByteArray("abc"));
    VFile reader(name);
    ASSERT_TRUE(reader.open(VIODevice::ReadOnly));
    EXPECT_EQ(reader.write(VByteArray("x")), -1);
    EXPECT_FALSE(reader.open(VIODevice::ReadOnly)); // already open
    reader.close();
    EXPECT_FALSE(reader.isOpen());
    // The overload returning a VByteArray reports failure as an empty array; the buffer overload
    // used below returns -1.
    EXPECT_EQ(reader.read(1), VByteArray());

    VFile writer(name);
    ASSERT_TRUE(writer.open(VIODevice::WriteOnly));
    char buffer[4];
    EXPECT_EQ(writer.read(buffer, 4), -1);
    EXPECT_FALSE(writer.open(VIODevice::NotOpen));
}

TEST_F(VFileTest, FailedWriteReturnsMinusOne) {
    // On Linux this device opens normally but refuses each write as if the disk were full. The
    // error is expected from write() itself, so an implementation that merely buffered these 4
    // bytes and reported success would fail here.
    if (!VFileInfo(VString("/dev/full")).exists())
        GTEST_SKIP() << "no /dev/full";
    VFile full(VString("/dev/full"));
    ASSERT_TRUE(full.open(VIODevice::WriteOnly));
    EXPECT_EQ(full.write(VByteArray("data")), -1);
    EXPECT_EQ(full.error(), VFile::WriteError);
    EXPECT_FALSE(full.errorString().isEmpty());
}

TEST_F(VFileTest, RemoveDeletesFilesOnly) {
    const VString name = path("gone.txt");
    writeFile(name, VByteArray("x"));
    VFile file(name);
    ASSERT_TRUE(file.open(VIODevice::ReadOnly));
    EXPECT_TRUE(file.remove()); // closes first
    EXPECT_FALSE(file.isOpen());
    EXPECT_FALSE(VFile::exists(name));
    EXPECT_FALSE(file.remove());
    EXPECT_EQ(file.error(), VFile::RemoveError);

    writeFile(name, VByteArray("y"));
    EXPECT_TRUE(VFile::remove(name));
    EXPECT_FALSE(VFile::remove(name));
    ASSERT_TRUE(VDir(m_dir).mkdir(VString("sub")));
    // A directory must be refused even when it is empty, and still be there afterwards.
    EXPECT_FALSE(VFile::remove(path("sub")));
    EXPECT_TRUE(VFileInfo(path("sub")).isDir());
}

TEST_F(VFileTest, FileInfoReportsKindsAndAccess) {
    writeFile(path("f.txt"), VByteArray("12345"));
    ASSERT_TRUE(VDir(m_dir).mkpath(VString("d/e")));
    struct Case {
        VString name;
        bool exists, isFile, isDir;
    } cases[] = {
        {path("f.txt"), true, true, false}, {path("d"), true, false, true},
        {path("d/e"), true, false, true},   {path("nope"), false, false, false},
        {VString(), false, false, false},
    };
    for (const Case& c : cases) {
        const VFileInfo info(c.name);
        EXPECT_EQ(info.exists(), c.exists) << utf8(c.name);
        EXPECT_EQ(info.isFile(), c.isFile) << utf8(c.name);
        EXPECT_EQ(info.isDir(), c.isDir) << utf8(c.name);
        // Readability is compared with existence because the test's own user has just made these
        // entries.
        EXPECT_EQ(info.isReadable(), c.exists) << utf8(c.name);
    }
    EXPECT_EQ(VFileInfo(path("f.txt")).size(), 5);
}

// The split is at the last slash: "a/b/c.txt" gives "c.txt" and "a/b". With no slash the directory
// is ".", a trailing slash gives an empty file name, and for "/x" the root slash itself is kept as
// the directory.
TEST(VFileInfo, NamesComeFromThePathAlone) {
    struct Case {
        const char* path;
        const char* fileName;
        const char* dir;
    } cases[] = {
        {"report.pdf", "report.pdf", "."},
        {"a/b/c.txt", "c.txt", "a/b"},
        {"/abs/x", "x", "/abs"},
        {"/x", "x", "/"},
        {"dir/", "", "dir"},
        {"/", "", "/"},
        {"", "", "."},
        {"../up.txt", "up.txt", ".."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8(VFileInfo(VString(c.path)).fileName()), c.fileName) << c.path;
        EXPECT_EQ(utf8(VFileInfo(VString(c.path)).path()), c.dir) << c.path;
    }
}

TEST(VFileInfo, AbsolutePathsAreCleanedLexically) {
    const VString cwd = VDir::currentPath();
    EXPECT_EQ(VFileInfo(VString("x.txt")).absoluteFilePath(), cwd + VString("/x.txt"));
    // The "." goes, "b/.." cancels out and the double slash becomes one. None of these directories
    // has to exist.
    EXPECT_EQ(utf8(VFileInfo(VString("/a/./b/../c//d.txt")).absoluteFilePath()), "/a/c/d.txt");
    // A ".." at the root has nothing to cancel and is dropped.
    EXPECT_EQ(utf8(VFileInfo(VString("/../x")).absoluteFilePath()), "/x");
    EXPECT_EQ(utf8(VFileInfo(VString("/a/b/c")).absolutePath()), "/a/b");
    // An empty path stays empty and is not turned into the current directory.
    EXPECT_EQ(utf8(VFileInfo(VString()).absoluteFilePath()), "");
    EXPECT_TRUE(VFileInfo(VString("/a")).isAbsolute());
    EXPECT_TRUE(VFileInfo(VString("a")).isRelative());
}

TEST(VDir, CurrentPathIsAbsoluteAndExists) {
    const VString cwd = VDir::currentPath();
    ASSERT_FALSE(cwd.isEmpty());
    EXPECT_TRUE(cwd.startsWith(VString("/")));
    EXPECT_TRUE(VDir(cwd).exists());
    char buffer[4096];
    ASSERT_NE(::getcwd(buffer, sizeof buffer), nullptr);
    EXPECT_EQ(utf8(cwd), buffer);
    EXPECT_EQ(utf8(VDir::separator()), "/");
    EXPECT_EQ(utf8(VDir::nativeSeparator()), "/");
}

TEST_F(VFileTest, DirectoriesAreMadeAndRemovedWhole) {
    const VDir base(m_dir);
    EXPECT_EQ(utf8(base.filePath(VString("x"))), utf8(m_dir) + "/x");
    // A trailing slash on the base must not produce a double slash; an absolute argument, as on
    // the next line, replaces the base altogether.
    EXPECT_EQ(utf8(VDir(m_dir + u'/').filePath(VString("x"))), utf8(m_dir) + "/x");
    EXPECT_EQ(utf8(base.filePath(VString("/abs"))), "/abs");
    ASSERT_TRUE(base.mkpath(VString("one/two/three")));
    EXPECT_TRUE(base.mkpath(VString("one/two/three"))); // already there
    EXPECT_TRUE(VDir(path("one/two/three")).exists());
    writeFile(path("one/two/file"), VByteArray("x"));
    // Unlike mkpath, mkdir counts an existing directory as a failure.
    EXPECT_FALSE(base.mkdir(VString("one")));
    EXPECT_TRUE(VDir(path("one")).removeRecursively());
    EXPECT_FALSE(VFileInfo(path("one")).exists());
    EXPECT_TRUE(VDir(m_dir).exists());
}

} // namespace
