// Downloads of generated operations saved into the working directory while they arrive, decoded on
// the way: larger than the size limit (which holds for the bytes held in memory), named as
// response parsing names downloads, and leaving no file behind when the transfer, the decoding or
// the file fails; a retried download keeps only its last attempt. Against a server on 127.0.0.1.
#include <VessaOpenApiCommon/VOAIHttpRequest.h>
#include <VessaOpenApiCommon/VOAIOperation.h>

#include "support/LoopbackServer.h"
#include "support/TestFiles.h"

#include <VessaCore/VEventLoop.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

using namespace VessaOpenApiCommon;
using namespace std::chrono_literals;

namespace {

using FileResult = VOAIResult<VOAIHttpFileElement, VJsonValue>;
// The status decides where the body goes: that of a 200 is streamed into a file, that of another
// status is kept in memory and read as JSON.
constexpr VOAIResponseCase kResponses[] = {{"200", VOAIBodyFormat::File}, {"default", VOAIBodyFormat::Json}};

class DownloadApi : public VOAIBaseApi {
public:
    VSignal<FileResult> finished;
};

// Text that gzip shrinks a lot, so that the coded body is small beside what it decodes to.
std::string lines(std::size_t bytes) {
    // Numbered lines make each stretch of the text different, so a lost, doubled or swapped block
    // changes the digest. The resize cuts the last line to give the exact size.
    std::string text;
    for (int i = 0; text.size() < bytes; ++i)
        text += "line " + std::to_string(i) + " of a large download\n";
    text.resize(bytes);
    return text;
}

std::string gzip(const std::string& data) {
    return VOAIHttpRequestWorker::compressData(VByteArray(data), 6, VOAIHttpRequestWorker::Gzip)
        .toStdString();
}

// A test queues responses with answer(), runs one download() per expected result and then looks at
// the directory. Each test has its own temporary directory, so files() lists just what that test
// left there.
class StreamedDownload : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start());
        api.setServersForOperation("download",
                                   {VOAIServerConfiguration(VString::fromUtf8(server.url("")), "", {})});
        api.setWorkingDirectory(VString::fromUtf8(dir.path()));
    }

    // The next responses, one per request: each a head and a body, the body cut after `sent`
    // bytes when that is not -1 (the connection then closes).
    struct Answer {
        // Status line and headers, each ended by a line break, without the blank line: the server
        // adds Content-Length and the blank line itself.
        std::string head;
        std::string body;
        long sent = -1;
    };
    void answer(std::vector<Answer> next) {
        std::lock_guard lock(mutex);
        answers = std::move(next);
        // Starts again at the first of the new responses; otherwise the count from an earlier case
        // would skip them.
        served = 0;
    }

    FileResult download() {
        VOAIOperation op(api, "download", "GET", "/file");
        FileResult result;
        VObject context;
        op.send(kResponses, api.finished, &context, [&](const FileResult& r) {
            result = r;
            loop.quit();
        });
        // Ends a download that never finishes. The default result then fails the checks.
        const VEventLoop::TimerId timer = loop.startTimer(60s, [&] { loop.quit(); });
        loop.exec();
        loop.cancelTimer(timer);
        return result;
    }

    std::vector<std::string> files() const { return testfiles::namesIn(dir.path()); }

    VEventLoop loop;
    DownloadApi api;
    loopback::TempDir dir;
    std::mutex mutex;
    std::vector<Answer> answers;
    std::size_t served = 0;
    // Reads requests until the connection ends, so the client may reuse it. The position in
    // answers is shared between connections, so a retry on a new connection gets the next
    // response.
    loopback::RawServer server{[this](loopback::RawConnection& c) {
        std::string head, body;
        while (c.readRequest(head, body)) {
            std::unique_lock lock(mutex);
            if (served >= answers.size())
                return;
            // Copied so that the lock is not held during the write, which can be 24 MB long.
            const Answer a = answers[served++];
            lock.unlock();
            // Content-Length below still gives the whole body. With a body of 4 MB and sent at 2
            // MB, the client therefore sees the connection end too early, not a shorter response.
            const std::size_t length = a.sent < 0 ? a.body.size() : static_cast<std::size_t>(a.sent);
            if (!c.write(a.head + "Content-Length: " + std::to_string(a.body.size()) + "\r\n\r\n") ||
                !c.write(std::string_view(a.body).substr(0, length)) || a.sent >= 0)
                return;
        }
    }};
};

const std::string kAttachment = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                                "Content-Disposition: attachment; filename=\"report.txt\"\r\n";

} // namespace

TEST_F(StreamedDownload, ABodyLargerThanTheSizeLimitIsSavedDecodedWhileItArrives) {
    // 24 << 20 is 24 MiB, 24 times the limit set on the next line.
    const std::string text = lines(24 << 20);
    api.setMaxResponseSize(1 << 20); // far less than the body, coded or not
    // Takes the name the server suggests, so the downloads have to become "report (1).txt" and
    // "report (2).txt" and leave this file as it is.
    testfiles::writeFile(dir.file("report.txt"), "an earlier report");
    // The same text once coded and once plain: both files must have the digest of the plain text.
    answer({{kAttachment + "Content-Encoding: gzip\r\n", gzip(text)}, {kAttachment, text}});

    for (const char* name : {"report (1).txt", "report (2).txt"}) {
        SCOPED_TRACE(name);
        const FileResult saved = download();
        ASSERT_TRUE(saved.isSuccess()) << saved.errorString.toStdString();
        EXPECT_EQ(saved.value.filename().toStdString(), dir.file(name));
        EXPECT_FALSE(saved.value.isTemporary());
        EXPECT_EQ(saved.value.mimeType(), VString("text/plain"));
        EXPECT_TRUE(saved.body.isEmpty()); // the body is in the file
        EXPECT_EQ(loopback::Digest::ofFile(dir.file(name)), loopback::Digest::of(text));
    }
    EXPECT_EQ(testfiles::readFile(dir.file("report.txt")), "an earlier report");
}

TEST_F(StreamedDownload, AFailedDownloadLeavesNoFileBehind) {
    const std::string text = lines(4 << 20);
    const std::string packed = gzip(text);
    std::string corrupt = packed;
    // Overwrites 64 bytes in the middle and keeps the length, so the transfer is complete and only
    // the decoding can fail.
    corrupt.replace(corrupt.size() / 2, 64, std::string(64, '\xff'));
    struct Case {
        const char* what;
        Answer answer;
        VOAIResponse::Outcome outcome;
        const char* errorText;
    };
    // The first case breaks the transfer and is a NetworkError. In the others all the announced
    // bytes arrive, as Content-Length is that of the shortened or damaged body, so the fault is
    // found in decoding and the outcome is InvalidResponse, with the status still 200.
    const Case cases[] = {
        {"the connection closes halfway",
         {kAttachment, text, static_cast<long>(text.size() / 2)},
         VOAIResponse::NetworkError,
         "download: Remote host closed the connection"},
        {"corrupt halfway",
         {kAttachment + "Content-Encoding: gzip\r\n", corrupt},
         VOAIResponse::InvalidResponse,
         "download: the response body was not decoded whole (corrupt, HTTP 200)"},
        {"cut short",
         {kAttachment + "Content-Encoding: gzip\r\n", packed.substr(0, packed.size() - 100)},
         VOAIResponse::InvalidResponse,
         "download: the response body was not decoded whole (truncated, HTTP 200)"},
        {"an unknown coding",
         {kAttachment + "Content-Encoding: compress\r\n", text},
         VOAIResponse::InvalidResponse,
         "download: the response body was not decoded whole (an unsupported content coding, HTTP 200)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        answer({c.answer});
        const FileResult failed = download();
        EXPECT_EQ(failed.outcome, c.outcome);
        // Tests for a prefix, so more text may follow the expected message.
        EXPECT_EQ(failed.errorString.toStdString().rfind(c.errorText, 0), 0u)
            << failed.errorString.toStdString();
        EXPECT_FALSE(failed.value.isSet());
        EXPECT_TRUE(files().empty());
    }

    // A working directory where nothing can be created.
    api.setWorkingDirectory(VString::fromUtf8(dir.file("missing")));
    // The response itself is complete and valid. The failure comes from the directory, which was
    // never created, and is told apart by its message.
    answer({{kAttachment, text}});
    const FileResult unsaved = download();
    EXPECT_EQ(unsaved.outcome, VOAIResponse::InvalidResponse);
    EXPECT_EQ(unsaved.errorString.toStdString(),
              "download: the response body could not be saved in the working directory (HTTP 200)");
}

TEST_F(StreamedDownload, ARetriedDownloadKeepsOnlyItsLastAttempt) {
    api.setRetryPolicy(VOAIRetryPolicy::attempts(2));
    const std::string text = lines(3 << 20);
    // The first attempt stops after 1 of 3 MiB, when part of the file has already been received.
    answer({{kAttachment, text, static_cast<long>(text.size() / 3)}, {kAttachment, text}});
    const FileResult saved = download();
    ASSERT_TRUE(saved.isSuccess()) << saved.errorString.toStdString();
    EXPECT_EQ(saved.attempts, 2);
    // The plain name shows that the first attempt's part was gone before the second was named;
    // otherwise it would be "report (1).txt".
    EXPECT_EQ(files(), std::vector<std::string>{"report.txt"});
    EXPECT_EQ(loopback::Digest::ofFile(dir.file("report.txt")), loopback::Digest::of(text));
}

// The working directory is set here as well, but a 404 selects "default", whose format is JSON, so
// nothing is written to disk.
TEST_F(StreamedDownload, ACaseThatIsNoFileKeepsItsBodyInMemory) {
    answer(
        {{"HTTP/1.1 404 Not Found\r\nContent-Type: application/json\r\n", R"({"message":"no such file"})"}});
    const FileResult missing = download();
    EXPECT_EQ(missing.outcome, VOAIResponse::HttpError);
    // Fatal when there is no error value, because the next line dereferences it.
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->toObject().value("message").toString(), VString("no such file"));
    EXPECT_TRUE(files().empty());
}
