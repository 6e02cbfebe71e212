// Parsing a finished reply: content codings, the MIME type, downloads saved into the working
// directory without ever replacing a file, the file-map lookup, and the reply's deletion.
// Replies come from a real server on 127.0.0.1.
#include <VessaOpenApiCommon/VOAIHttpRequest.h>

#include "support/LoopbackServer.h"
#include "support/MessageCapture.h"
#include "support/NetworkTestUtil.h"
#include "support/TestFiles.h"

#include <VessaCore/VDir.h>
#include <VessaCore/VEventLoop.h>
#include <VessaCore/VPointer.h>
#include <VessaNetwork/VNetworkAccessManager.h>
#include <VessaNetwork/VNetworkReply.h>
#include <VessaNetwork/VRestReply.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using namespace VessaOpenApiCommon;
using nettest::requestFor;
using nettest::waitFor;
using testfiles::readFile;
using testfiles::writeFile;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;
using FileMap = VMap<VString, VOAIHttpFileElement>;

std::string str(const VString& s) {
    return s.toStdString();
}

std::string gzip(const std::string& data) {
    return VOAIHttpRequestWorker::compressData(VByteArray(data), 6, VOAIHttpRequestWorker::Gzip)
        .toStdString();
}

std::string zlib(const std::string& data) {
    return VOAIHttpRequestWorker::compressData(VByteArray(data), 6, VOAIHttpRequestWorker::Zlib)
        .toStdString();
}

// The zlib stream without its 2-byte header and 4-byte checksum.
std::string rawDeflate(const std::string& data) {
    // The 6 covers both ends: 2 bytes skipped in front and 4 left off behind. A 50-byte stream
    // gives the 44 bytes at offsets 2 to 45. The input must hold at least 6 bytes, or the unsigned
    // length would wrap around.
    const std::string z = zlib(data);
    return z.substr(2, z.size() - 6);
}

// Runs the loop until the reply has finished (or 30 s passed).
bool isUuidName(const std::string& name) {
    // The text form is 8-4-4-4-12 hex digits, 32 in all, plus 4 dashes, without braces. Neither
    // version nor variant digits are checked, and both letter cases pass.
    if (name.size() != 36)
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // The offsets add up from the groups: 8 digits put the first dash at 8, then every 4
        // digits and a dash move it by 5, to 13, 18 and 23.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // The cast matters because char may be signed, and std::isxdigit is undefined for negative
        // values such as the bytes of a UTF-8 name.
        if (dash ? name[i] != '-' : !std::isxdigit(static_cast<unsigned char>(name[i])))
            return false;
    }
    return true;
}

// A new fixture is built for each test, so files and replies don't carry over from one to the
// next. File maps are locals of the test bodies and die before the fixture's directory does, so
// temporary elements can still remove their files.
class ResponseParsing : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can rely on a listening
    // server.
    void SetUp() override {
        ASSERT_TRUE(server.start());
        work = VString::fromUtf8(dir.path());
    }

    // One response with these header fields and body, written to the wire exactly as given: in
    // order, repeats and white space kept (cpp-httplib reorders repeated fields and refuses values
    // with white space at their ends in its later versions).
    VNetworkReply* fetch(const Pairs& headers, const std::string& body) {
        // The response is put together by hand and ends with the body as a std::string, so NUL
        // bytes and broken streams go out unchanged. The length is taken from the encoded body, as
        // HTTP requires, not from the decoded text.
        std::string response = "HTTP/1.1 200 OK\r\n";
        for (const auto& [name, value] : headers)
            response += name + ": " + value + "\r\n";
        response += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        server.setResponse(std::move(response));
        VNetworkReply* reply = manager.get(requestFor(server.url("/r")));
        // ASSERT macros can't be used in a function that returns a value. A reply that timed out
        // is therefore still returned, with the failure already recorded.
        EXPECT_TRUE(waitFor(loop, reply));
        return reply;
    }

    // The target directory is whatever work holds at the time of the call, so a test redirects its
    // downloads by assigning work first. A null files means that the body is returned and nothing
    // is saved. The reply needs no cleaning up here, since parsing schedules its deletion.
    std::string fetchAndParse(const Pairs& headers, const std::string& body, FileMap* files) {
        return VOAIHttpRequestWorker::parseResponse(VRestReply(fetch(headers, body)), work, files)
            .toStdString();
    }

    std::vector<std::string> entries() const { return testfiles::namesIn(dir.path()); }

    // Members are destroyed in reverse order, so the manager goes before the loop that its replies
    // run on.
    VEventLoop loop;
    VNetworkAccessManager manager;
    loopback::CannedServer server;
    loopback::TempDir dir;
    VString work;
};

} // namespace

// Codings are listed in the order they were applied, so they must be undone from the end of the
// list. For "gzip, deflate" the body is zlib(gzip(text)): the zlib layer comes off first, then the
// gzip layer. Decoding yields a text, an outcome and warnings, and the three are compared
// separately because a body can be complete although its outcome is not DecodedWhole.
TEST_F(ResponseParsing, ContentCodingsAreUndoneLastFirstAndWhatWentWrongIsTold) {
    using W = VOAIHttpRequestWorker;
    const std::string text = "{\"pets\":[\"Rex\",\"Tom\",\"Rex\",\"Tom\",\"Rex\",\"Tom\"]}";
    const std::string packed = gzip(text);
    struct Case {
        const char* what;
        Pairs headers;
        std::string body;
        std::string expected;
        W::DecodeOutcome outcome;
        std::vector<std::string> warnings;
    };
    // Some rows need a second look. In "gzip;level=9, br" the cut at ';' takes the rest of the
    // field, so br is never tried. With two header fields the first is ignored rather than joined
    // to the second. The gzip trailer is 8 bytes, checksum and length, so cutting 8 bytes leaves
    // the compressed data complete: the full text comes out, but it can't be verified and counts
    // as truncated. A corrupt stream, in contrast, yields no text.
    const Case cases[] = {
        {"coding names ignore case", {{"Content-Encoding", "GZIP"}}, packed, text, W::DecodedWhole, {}},
        {"deflate needs the zlib wrapping",
         {{"Content-Encoding", "deflate"}},
         rawDeflate(text),
         "",
         W::Corrupt,
         {"Response body not decoded whole: corrupt"}},
        {"gzip applied first, then deflate",
         {{"Content-Encoding", "gzip, deflate"}},
         zlib(packed),
         text,
         W::DecodedWhole,
         {}},
        {"parameters after ';' are dropped",
         {{"Content-Encoding", "gzip;level=9, br"}},
         packed,
         text,
         W::DecodedWhole,
         {}},
        {"empty items and white space",
         {{"Content-Encoding", " , gzip ,\t"}},
         packed,
         text,
         W::DecodedWhole,
         {}},
        {"unknown last: warned, the walk goes on",
         {{"Content-Encoding", "gzip, compress"}},
         packed,
         text,
         W::UnsupportedCoding,
         {"Unsupported Content-Encoding: \"compress\""}},
        {"unknown first: warned once the later coding is undone",
         {{"Content-Encoding", "x-custom, gzip"}},
         packed,
         text,
         W::UnsupportedCoding,
         {"Unsupported Content-Encoding: \"x-custom\""}},
        {"the later header field wins",
         {{"Content-Encoding", "br"}, {"Content-Encoding", "gzip"}},
         packed,
         text,
         W::DecodedWhole,
         {}},
        {"a corrupt body decodes to nothing",
         {{"Content-Encoding", "gzip"}},
         "\x1f\x8b\x08garbage-garbage",
         "",
         W::Corrupt,
         {"Response body not decoded whole: corrupt"}},
        {"a stream cut short gives what it holds",
         {{"Content-Encoding", "gzip"}},
         packed.substr(0, packed.size() - 8), // the trailer lost
         text,
         W::Truncated,
         {"Response body not decoded whole: truncated"}},
        {"an empty body has nothing to undo", {{"Content-Encoding", "gzip"}}, "", "", W::DecodedWhole, {}},
        {"identity alone", {{"Content-Encoding", "Identity"}}, text, text, W::DecodedWhole, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each row keeps the warnings of one row out of the next comparison.
        MessageCapture capture;
        // No row expects OutOfMemory, so a call that failed to set the outcome would show up in
        // every row.
        W::DecodeOutcome outcome = W::OutOfMemory;
        EXPECT_EQ(
            W::parseResponse(VRestReply(fetch(c.headers, c.body)), work, nullptr, outcome).toStdString(),
            c.expected);
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(capture.warnings(), c.warnings);
        // Messages must carry the default category and no source location, whatever their kind, so
        // this goes through all captured messages and not just the warnings.
        for (const CapturedMessage& m : capture.messages()) {
            EXPECT_EQ(m.category, "default");
            EXPECT_FALSE(m.hasSourceLocation);
        }
    }
    EXPECT_TRUE(entries().empty()) << "no map, nothing saved";
}

// The limit applies to decoded bytes, not to those on the wire. The same body of 100000 decoded
// bytes fails at 50000 and passes at exactly 100000, so the bound is inclusive. An oversized body
// gives nothing at all, unlike a truncated one, which gives the part that could be decoded.
TEST_F(ResponseParsing, DecodingStopsAtTheRepliesLimitAndAtABombWhateverTheLimit) {
    using W = VOAIHttpRequestWorker;
    const std::string large = gzip(std::string(100000, 'x'));
    // The body decodes to 64 MiB plus 4096 bytes. It is refused even where the row sets the limit
    // to 0, so there is a bound that doesn't depend on the configured limit.
    const std::string bomb = gzip(std::string((std::size_t(64) << 20) + 4096, '\0')); // about 65 KB
    struct Case {
        const char* what;
        std::int64_t limit;
        Pairs headers;
        std::string body;
        W::DecodeOutcome outcome;
    };
    // In the "gzip of gzip" row the outer layer decodes to about 65 KB, well within the limit of 1
    // MiB. The inner layer then exceeds it, so the limit has to be checked for later layers as
    // well as for the first.
    const Case cases[] = {
        {"past the limit", 50000, {{"Content-Encoding", "gzip"}}, large, W::OverLimit},
        {"at most the limit", 100000, {{"Content-Encoding", "gzip"}}, large, W::DecodedWhole},
        {"a bomb without a limit", 0, {{"Content-Encoding", "gzip"}}, bomb, W::OverLimit},
        {"gzip of gzip", 1 << 20, {{"Content-Encoding", "gzip, gzip"}}, gzip(bomb), W::OverLimit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // parseResponse takes no limit argument and has to learn it through the reply, so the
        // manager is set up before the request is made.
        manager.setMaxResponseSize(c.limit);
        MessageCapture capture;
        // The OverLimit rows have to change this starting value. In the one row that expects
        // DecodedWhole, the body size shows that decoding really took place.
        W::DecodeOutcome outcome = W::DecodedWhole;
        const VByteArray body =
            W::parseResponse(VRestReply(fetch(c.headers, c.body)), work, nullptr, outcome);
        EXPECT_EQ(outcome, c.outcome);
        if (c.outcome == W::OverLimit) {
            EXPECT_TRUE(body.isEmpty());
            EXPECT_EQ(capture.warnings(),
                      std::vector<std::string>{"Response body not decoded whole: over the size limit"});
        } else {
            EXPECT_EQ(body.size(), 100000);
        }
    }
}

// A VRestReply without a network reply has neither body nor headers. An element for it would point
// at an empty download, so the map must keep its single entry as it was.
TEST_F(ResponseParsing, WithoutANetworkReplyTheBodyIsEmptyAndTheMapUntouched) {
    FileMap files{{"kept", VOAIHttpFileElement("/nowhere/kept")}};
    EXPECT_TRUE(VOAIHttpRequestWorker::parseResponse(VRestReply(), work, &files).isEmpty());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.begin()->second.filename(), VString("/nowhere/kept"));
}

// Both headers would lead to a saved file if a map were given. The null map alone prevents it, and
// the caller still gets the body.
TEST_F(ResponseParsing, WithoutAMapNothingIsWrittenWhateverTheHeadersSay) {
    EXPECT_EQ(fetchAndParse({{"Content-Disposition", "attachment; filename=report.pdf"},
                             {"Content-Type", "application/pdf"}},
                            "%PDF", nullptr),
              "%PDF");
    EXPECT_TRUE(entries().empty());
}

// The type is compared after dropping parameters, trimming and lower-casing: "  TEXT/Plain "
// becomes "text/plain". Just multipart/form-data is left unsaved, while multipart/mixed is saved
// like any other type. These responses have no Content-Disposition, so the file gets a UUID name
// and is temporary.
TEST_F(ResponseParsing, MimeTypeDecidesWhetherTheBodyIsSavedAndLabelsTheElement) {
    struct Case {
        const char* contentType;
        bool saved;
        const char* mime;
    };
    const Case cases[] = {
        {"application/json; charset=utf-8", true, "application/json"},
        {"  TEXT/Plain ", true, "text/plain"},
        {"multipart/mixed; boundary=x", true, "multipart/mixed"},
        {"Multipart/Form-Data; boundary=x", false, ""},
        {"multipart/form-data", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contentType);
        FileMap files;
        // The body is returned whether or not it is also saved.
        EXPECT_EQ(fetchAndParse({{"Content-Type", c.contentType}}, "body bytes", &files), "body bytes");
        if (!c.saved) {
            EXPECT_TRUE(files.empty());
            EXPECT_TRUE(entries().empty());
            continue;
        }
        ASSERT_EQ(files.size(), 1u);
        const std::string name = str(files.begin()->first);
        const VOAIHttpFileElement& element = files.begin()->second;
        EXPECT_TRUE(isUuidName(name)) << name;
        EXPECT_EQ(str(element.filename()), dir.path() + "/" + name);
        EXPECT_EQ(str(element.mimeType()), c.mime);
        EXPECT_TRUE(element.isTemporary());
        EXPECT_EQ(readFile(dir.file(name)), "body bytes");
        // Destroying the element removes its file. That also empties the directory for the next
        // row, and the rows that save nothing depend on it when they expect no entries.
        files.clear();
        EXPECT_TRUE(entries().empty()) << "a temporary download goes with its element";
    }
}

TEST_F(ResponseParsing, AnAttachmentKeepsItsNameAndStaysOnDisk) {
    {
        // The inner block destroys the map and the copied element before the file is read again. A
        // temporary element would take the file with it at that point; an attachment must not.
        FileMap files;
        EXPECT_EQ(
            fetchAndParse({{"Content-Disposition", "attachment; filename=report.pdf"}}, "%PDF-1.7", &files),
            "%PDF-1.7");
        ASSERT_EQ(files.count(VString("report.pdf")), 1u);
        const VOAIHttpFileElement element = files.at(VString("report.pdf"));
        EXPECT_EQ(str(element.filename()), dir.file("report.pdf"));
        EXPECT_FALSE(element.isTemporary());
    }
    EXPECT_EQ(readFile(dir.file("report.pdf")), "%PDF-1.7");
}

// The number goes before the last extension, so "archive.tar.gz" becomes "archive.tar (1).gz". A
// leading dot starts no extension, which makes ".profile" into ".profile (1)". Counting starts at
// 1 and stops at the first gap: with (1) and (3) taken, (2) is used.
TEST_F(ResponseParsing, TakenNamesGetTheFirstFreeNumberedNameAndNothingIsReplaced) {
    struct Case {
        const char* wanted;
        std::vector<const char*> onDisk; // files there before the response
        const char* used;
    };
    const Case cases[] = {
        {"report.pdf", {"report.pdf"}, "report (1).pdf"},
        {"report.pdf", {"report.pdf", "report (1).pdf", "report (3).pdf"}, "report (2).pdf"},
        {"archive.tar.gz", {"archive.tar.gz"}, "archive.tar (1).gz"},
        {".profile", {".profile"}, ".profile (1)"},
        {"README", {"README"}, "README (1)"},
        {"free.txt", {"other.txt"}, "free.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted);
        // Each row works in its own directory, so files left by earlier rows can't make a name
        // look taken.
        loopback::TempDir fresh;
        work = VString::fromUtf8(fresh.path());
        for (const char* name : c.onDisk)
            writeFile(fresh.file(name), std::string("precious ") + name);
        FileMap files;
        const std::string disposition = std::string("attachment; filename=\"") + c.wanted + "\"";
        fetchAndParse({{"Content-Disposition", disposition}}, "new", &files);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(str(files.begin()->first), c.used);
        EXPECT_EQ(str(files.begin()->second.filename()), fresh.file(c.used));
        EXPECT_EQ(readFile(fresh.file(c.used)), "new");
        // Each old file holds its own name, so this notices overwritten files as well as files
        // that were swapped.
        for (const char* name : c.onDisk)
            EXPECT_EQ(readFile(fresh.file(name)), std::string("precious ") + name);
    }
}

// An inline disposition keeps the suggested name but makes the file temporary. Passing the same
// map again keeps the first element alive, so its file is still on disk when the second body needs
// a name.
TEST_F(ResponseParsing, ASecondTemporaryBodyOfTheSameNameKeepsBothFiles) {
    FileMap files;
    const Pairs inline_ = {{"Content-Disposition", "inline; filename=data.json"}};
    fetchAndParse(inline_, "first", &files);
    fetchAndParse(inline_, "second", &files);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(readFile(str(files.at(VString("data.json")).filename())), "first");
    EXPECT_EQ(readFile(str(files.at(VString("data (1).json")).filename())), "second");
    EXPECT_TRUE(files.at(VString("data (1).json")).isTemporary());

    // A name the map holds counts as taken even when its file is gone from disk.
    ASSERT_EQ(::unlink(dir.file("data.json").c_str()), 0);
    // Now "data.json" is free on disk but still a key in the map, and "data (1).json" is taken in
    // both, so the third body gets (2). Reusing the first name would clash with the entry already
    // stored under that key.
    fetchAndParse(inline_, "third", &files);
    EXPECT_EQ(readFile(str(files.at(VString("data (2).json")).filename())), "third");
    EXPECT_FALSE(std::filesystem::exists(dir.file("data.json")));
}

// Creating a file through a link would write outside the working directory. The dangling link is
// the harder case: an existence check that follows links reports its name as free, and a plain
// create would then make the link's target. Any entry at the name, link or directory, must
// therefore count as taken.
TEST_F(ResponseParsing, LinksAndDirectoriesAtTheNameAreNeitherFollowedNorReplaced) {
    loopback::TempDir outside;
    const std::string target = outside.file("target.txt");
    writeFile(target, "outside");
    ASSERT_EQ(::symlink(target.c_str(), dir.file("link.txt").c_str()), 0);
    ASSERT_EQ(::symlink(outside.file("absent.txt").c_str(), dir.file("dangling.txt").c_str()), 0);
    ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0700), 0);

    FileMap files;
    for (const char* name : {"link.txt", "dangling.txt", "folder"})
        fetchAndParse({{"Content-Disposition", std::string("attachment; filename=") + name}}, "payload",
                      &files);

    // The link's target must be unchanged, the dangling link's target must still not exist, and
    // the payloads must be in numbered files beside the original entries.
    EXPECT_EQ(readFile(target), "outside");
    EXPECT_FALSE(std::filesystem::exists(outside.file("absent.txt")));
    EXPECT_EQ(readFile(dir.file("link (1).txt")), "payload");
    EXPECT_EQ(readFile(dir.file("dangling (1).txt")), "payload");
    EXPECT_EQ(readFile(dir.file("folder (1)")), "payload");
    EXPECT_EQ(files.size(), 3u);
}

// The missing directory is not created. One warning with the unnumbered name is expected, so this
// failure must not be mistaken for a taken name and lead on to "a (1).txt". The caller still gets
// the body.
TEST_F(ResponseParsing, ABodyThatCannotBeSavedLeavesNoElementAndIsWarnedOf) {
    work = VString::fromUtf8(dir.file("missing-dir"));
    FileMap files;
    MessageCapture capture;
    EXPECT_EQ(fetchAndParse({{"Content-Disposition", "inline; filename=a.txt"}}, "body", &files), "body");
    const std::vector<std::string> expected = {"Failed to create the file \"" +
                                               dir.file("missing-dir/a.txt") + "\""};
    EXPECT_EQ(capture.warnings(), expected);
    EXPECT_TRUE(files.empty()) << "no element names a file that does not exist";
}

TEST_F(ResponseParsing, NamesTooLongForTheFileSystemAreShortenedKeepingTheirExtension) {
    // The limit is in bytes, not characters, and depends on the file system. pathconf returns -1
    // on failure or when there is no limit, and the assertion rejects that before the value is
    // converted to unsigned below.
    const long maxName = ::pathconf(dir.path().c_str(), _PC_NAME_MAX);
    ASSERT_GT(maxName, 16);
    std::string encoded; // 200 times "ä" and a CJK character, 2 and 3 bytes each in UTF-8
    for (int i = 0; i < 200; ++i)
        encoded += "%C3%A4%E6%BC%A2";
    // The filename* form carries percent-encoded UTF-8. Decoded, the name has 200 times 5 bytes
    // plus 4 for ".pdf", 1004 in all.
    const Pairs headers = {{"Content-Disposition", "attachment; filename*=UTF-8''" + encoded + ".pdf"}};
    FileMap files;
    for (const char* suffix : {".pdf", " (1).pdf"}) { // the second one is numbered
        SCOPED_TRACE(suffix);
        // This map starts empty in both rounds, so the second round can learn that the name is
        // taken from the disk alone.
        FileMap got;
        EXPECT_EQ(fetchAndParse(headers, "%PDF", &got), "%PDF");
        ASSERT_EQ(got.size(), 1u);
        const std::string name = str(got.begin()->first);
        files.insert(got.begin(), got.end()); // keeps the first file while the second is saved
        EXPECT_LE(name.size(), static_cast<std::size_t>(maxName));
        // Whole characters are cut, so a few bytes may stay unused. With a limit of 255, ".pdf"
        // leaves 251 bytes: 50 pairs fill 250 and the next 2-byte character no longer fits, which
        // gives 254, still above 247.
        EXPECT_GT(name.size(), static_cast<std::size_t>(maxName) - 8) << "only as much as needed is cut";
        EXPECT_EQ(name.substr(name.size() - std::string(suffix).size()), suffix);
        // Half a UTF-8 sequence would not survive the way through VString unchanged.
        EXPECT_EQ(VString::fromUtf8(name).toStdString(), name) << "cut at a character boundary";
        EXPECT_EQ(readFile(dir.file(name)), "%PDF");
    }
}

// The current directory belongs to the whole process, so it is put back before the first assertion
// on the result that could leave the test early. The element must hold the full path, as a
// relative one would point elsewhere once the directory changes.
TEST_F(ResponseParsing, AnEmptyWorkingDirectoryIsTheCurrentOne) {
    const VString previous = VDir::currentPath();
    ASSERT_TRUE(VDir::setCurrent(work));
    FileMap files;
    EXPECT_EQ(VOAIHttpRequestWorker::parseResponse(
                  VRestReply(fetch({{"Content-Disposition", "attachment; filename=here.txt"}}, "here")),
                  VString(), &files),
              VByteArray("here"));
    ASSERT_TRUE(VDir::setCurrent(previous));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(str(files.begin()->second.filename()), dir.file("here.txt"));
    EXPECT_EQ(readFile(dir.file("here.txt")), "here");
}

TEST_F(ResponseParsing, AResponseWithoutHeadersIsSavedAsATemporaryUuidFile) {
    // fetch() adds a Content-Length to its responses, so a reply without any header needs a raw
    // server. Closing the connection is what marks the end of this body.
    loopback::RawServer raw([](loopback::RawConnection& c) {
        std::string head, body;
        if (c.readRequest(head, body))
            c.write("HTTP/1.0 200 OK\r\n\r\nheaderless");
        c.close();
    });
    ASSERT_TRUE(raw.start());
    VNetworkReply* reply = manager.get(requestFor(raw.url("/")));
    ASSERT_TRUE(waitFor(loop, reply));
    // This makes sure that the network layer adds no headers of its own, or the case would not be
    // tested.
    ASSERT_EQ(reply->rawHeaderPairsCount(), 0);
    FileMap files;
    EXPECT_EQ(VOAIHttpRequestWorker::parseResponse(VRestReply(reply), work, &files),
              VByteArray("headerless"));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(isUuidName(str(files.begin()->first)));
    EXPECT_TRUE(files.begin()->second.isTemporary());
    EXPECT_TRUE(files.begin()->second.mimeType().isEmpty());
}

// VPointer turns null when its object is destroyed, which makes the time of deletion visible. A
// caller may go on using the reply after parsing until control returns to the event loop, but not
// beyond that.
TEST_F(ResponseParsing, TheReplyIsDeletedByTheEventLoopAfterParsing) {
    VPointer<VNetworkReply> reply(fetch({}, "x"));
    ASSERT_FALSE(reply.isNull());
    EXPECT_EQ(VOAIHttpRequestWorker::parseResponse(VRestReply(reply.data()), work, nullptr), VByteArray("x"));
    EXPECT_FALSE(reply.isNull()) << "deleted later, not at once";
    loop.processEvents();
    EXPECT_TRUE(reply.isNull());
}

// An empty name selects the first entry in key order, not in insertion order: "b" is listed first
// here, yet "/d/a" is found. Other names must match exactly, so "A" doesn't find "a".
TEST(HttpFileElementLookup, EmptyNamePicksTheSmallestAndAMissingNameGivesADefault) {
    const VOAIHttpFileElement a("/d/a");
    const VOAIHttpFileElement b("/d/b");
    const VMap<VString, VOAIHttpFileElement> files{{"b", b}, {"a", a}};
    struct Case {
        const VMap<VString, VOAIHttpFileElement>* map;
        const char* name;
        const char* expected; // local file name; "" for a default element
    };
    const VMap<VString, VOAIHttpFileElement> none;
    const Case cases[] = {
        {&none, "", ""},       {&none, "a", ""},  {&files, "", "/d/a"},
        {&files, "b", "/d/b"}, {&files, "c", ""}, {&files, "A", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.map == &none ? " (empty map)" : ""));
        const VOAIHttpFileElement found = VOAIHttpRequestWorker::getHttpFileElement(*c.map, c.name);
        EXPECT_EQ(str(found.filename()), c.expected);
        // An empty file name alone would not prove a default element, so the other fields are
        // compared too.
        if (!*c.expected) {
            EXPECT_EQ(found, VOAIHttpFileElement());
        }
    }
}
