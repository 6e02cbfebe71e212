// Multipart bodies: part headers, boundaries, sizes, the form-data builder, and uploads parsed by
// the loopback server's own multipart parser.
#include <VessaCore/VEventLoop.h>
#include <VessaCore/VFile.h>
#include <VessaNetwork/VFormDataBuilder.h>
#include <VessaNetwork/VHttpMultiPart.h>
#include <VessaNetwork/VNetworkAccessManager.h>

#include "support/LoopbackServer.h"
#include "support/NetworkTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

using namespace nettest;
using loopback::LoopbackServer;
using loopback::RawConnection;
using loopback::RawServer;
using loopback::RecordedRequest;

namespace {

// A device without a size: a pipe-like source.
class SequentialDevice : public VIODevice {
public:
    // The bytes are taken by value and moved in, so a test can keep its own string to compare with
    // what arrived, as DeviceOfUnknownSizeIsSentChunked does.
    explicit SequentialDevice(std::string data, VObject* parent = nullptr)
        : VIODevice(parent), m_data(std::move(data)) {}
    // A multipart that holds such a device is expected to report size() as -1, which leads to
    // chunked framing instead of a Content-Length.
    bool isSequential() const override { return true; }

protected:
    // Hands out the next bytes up to maxSize and advances m_at by the same amount, so m_at never
    // passes the end and the unsigned subtraction cannot wrap. With 150000 bytes and reads of
    // 65536 the results are 65536, 65536, 18928 and then 0, which is how the end shows.
    std::int64_t readData(char* data, std::int64_t maxSize) override {
        const std::int64_t n =
            std::min<std::int64_t>(maxSize, static_cast<std::int64_t>(m_data.size() - m_at));
        std::memcpy(data, m_data.data() + m_at, static_cast<std::size_t>(n));
        m_at += static_cast<std::size_t>(n);
        return n;
    }
    // The device is only a source, so each write is refused.
    std::int64_t writeData(const char*, std::int64_t) override { return -1; }

private:
    std::string m_data;
    // Index of the next byte to hand out, from 0 to m_data.size(). Nothing moves it back, so the
    // data can be read once only.
    std::size_t m_at = 0;
};

// Gives the header value as a std::string, so that it can be compared with literals and cut up
// with substr. Without a file name, as with an empty one in the table below, the value is expected
// to carry no filename parameter.
std::string disposition(VAnyStringView name, VAnyStringView fileName = VAnyStringView()) {
    return VHttpPart::formDataDisposition(name, fileName).toStdString();
}

} // namespace

// Works in two passes: a table pins the exact text for chosen names, then a loop puts every byte
// value into a name and checks only the rules that hold for all of them.
TEST(FormDataDisposition, EscapesWhatAQuotedStringCannotHold) {
    struct Case {
        const char* name;
        const char* fileName;
        const char* expected;
    };
    // Quote, backslash, CR and LF become percent escapes, while tab, space and the percent sign
    // itself stay, so "100%.txt" is unchanged. filename* joins filename only where the file name
    // held an escaped or a non-ASCII character; it carries the UTF-8 bytes percent-encoded, so ü
    // becomes %C3%BC and a space %20.
    const Case cases[] = {
        {"field", "", R"(form-data; name="field")"},
        {"a\"b\\c", "", R"(form-data; name="a%22b%5Cc")"},
        {"line\r\nbreak", "", R"(form-data; name="line%0D%0Abreak")"},
        {"tab\there", "", "form-data; name=\"tab\there\""},
        {"file", "report 2024.pdf", R"(form-data; name="file"; filename="report 2024.pdf")"},
        {"file", "100%.txt", R"(form-data; name="file"; filename="100%.txt")"},
        {"file", "x\".txt", R"(form-data; name="file"; filename="x%22.txt"; filename*=UTF-8''x%22.txt)"},
        {"file", "evil\r\nContent-Type: text/html",
         "form-data; name=\"file\"; filename=\"evil%0D%0AContent-Type: text/html\"; "
         "filename*=UTF-8''evil%0D%0AContent-Type%3A%20text%2Fhtml"},
        {"file", "Grüße €.txt",
         "form-data; name=\"file\"; filename=\"Grüße €.txt\"; "
         "filename*=UTF-8''Gr%C3%BC%C3%9Fe%20%E2%82%AC.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const std::string value = disposition(c.name, c.fileName);
        EXPECT_EQ(value, c.expected);
        // An escaped name must also pass as a header value, since a raw CR LF left in it would end
        // the header line and begin another.
        EXPECT_TRUE(VHttpHeaders::isValidValue(std::string_view(value)));
    }
    // Every byte value: a quoted string never ends early and never holds a control character.
    for (int b = 0; b < 256; ++b) {
        // Built as a std::string and not as a C string, so that the zero byte stays inside the
        // name and does not end it.
        const std::string name = std::string("a") + static_cast<char>(b) + "z";
        const std::string value = disposition(VByteArray(name));
        // Cutting off the fixed prefix leaves the name and its closing quote. For byte 34 that is
        // a%22z followed by a quote, and inner below is a%22z.
        const std::string quoted = value.substr(std::strlen("form-data; name=\""));
        // Fatal, because inner is made by dropping the last character on the assumption that it is
        // the closing quote.
        ASSERT_EQ(quoted.back(), '"');
        const std::string inner = quoted.substr(0, quoted.size() - 1);
        EXPECT_EQ(inner.find('"'), std::string::npos) << b;
        EXPECT_EQ(inner.find('\\'), std::string::npos) << b;
        // The loop variable must be unsigned: where char is signed, bytes from 128 up would be
        // negative and fail the comparison with 0x20.
        for (unsigned char c : inner)
            EXPECT_TRUE(c >= 0x20 || c == '\t') << b;
    }
}

// Checks the generated boundary first, then accepted ones, then refused ones. The order matters,
// because the last accepted boundary must still be in place after all the refusals.
TEST(HttpMultiPart, BoundaryIsRandomAndValidated) {
    VHttpMultiPart a, b;
    EXPECT_NE(a.boundary(), b.boundary());
    EXPECT_GE(a.boundary().size(), 30);
    EXPECT_EQ(a.contentType(), VByteArray("multipart/form-data; boundary=") + a.boundary());
    EXPECT_EQ(a.subtype(), VByteArray("form-data"));

    EXPECT_TRUE(a.setBoundary("simple-boundary_1"));
    EXPECT_EQ(a.contentType(), VByteArray("multipart/form-data; boundary=simple-boundary_1"));
    // Space, colon and equals sign are allowed in a boundary but not in an unquoted parameter, so
    // contentType() adds quotes. boundary() itself stays unquoted, as the check after the refusals
    // shows.
    EXPECT_TRUE(a.setBoundary("with space:and=colon"));
    EXPECT_EQ(a.contentType(), VByteArray("multipart/form-data; boundary=\"with space:and=colon\""));
    EXPECT_FALSE(a.setBoundary(""));
    EXPECT_FALSE(a.setBoundary("ends with space "));
    // One more than the 70 characters that the multipart standard allows.
    EXPECT_FALSE(a.setBoundary(VByteArray(71, 'x')));
    EXPECT_FALSE(a.setBoundary("quote\"d"));
    EXPECT_FALSE(a.setBoundary("line\r\nbreak"));
    EXPECT_EQ(a.boundary(), VByteArray("with space:and=colon"));
    VHttpMultiPart mixed("mixed");
    EXPECT_TRUE(mixed.contentType().startsWith("multipart/mixed; boundary="));
}

// The part named b is added before a, so a builder that sorted its parts by name would fail. The
// bodies and headers are then read back by index from the built multipart.
TEST(FormDataBuilder, KeepsPartsInOrderWithTheirHeaders) {
    // Never opened here: only the pointer is compared, to show that the part refers to this very
    // object.
    VFile file("/dev/null");
    VFormDataBuilder builder;
    builder.part("b").setBody("2");
    builder.part("a").setBody("1", "", "text/plain");
    builder.part("upload").setBodyDevice(&file, "data.bin", "application/octet-stream");
    // A content type with a line break is dropped as a whole while its part stays: the count below
    // is still 5, and parts[3] has no content-type.
    builder.part("bad-type").setBody("x", "", "text/plain\r\nX-Injected: 1");
    // The PartBuilder is kept and used over several statements, and what it sets must reach the
    // builder's own part: the header set through it is read back from parts[4].
    VFormDataBuilder::PartBuilder extra = builder.part("extra");
    extra.setBody("e");
    EXPECT_TRUE(extra.setHeader("Content-Transfer-Encoding", "binary"));
    EXPECT_FALSE(extra.setHeader("Bad Name", "x"));
    EXPECT_EQ(builder.partCount(), 5);

    // Built without a parent, so the caller owns the result. The builder is used again below to
    // build a second multipart.
    std::unique_ptr<VHttpMultiPart> multiPart(builder.buildMultiPart());
    ASSERT_EQ(multiPart->count(), 5);
    const auto& parts = multiPart->parts();
    EXPECT_EQ(parts[0].headers().value("content-disposition"), VByteArray("form-data; name=\"b\""));
    // One header means Content-Disposition alone: no content type is made up for a part that was
    // given none.
    EXPECT_EQ(parts[0].headers().size(), 1);
    EXPECT_EQ(parts[0].body(), VByteArray("2"));
    EXPECT_EQ(parts[1].headers().nameAt(1), "content-type");
    EXPECT_EQ(parts[1].headers().valueAt(1), "text/plain");
    EXPECT_TRUE(parts[2].hasBodyDevice());
    EXPECT_EQ(parts[2].bodyDevice(), &file);
    EXPECT_EQ(parts[2].headers().value("content-disposition"),
              VByteArray("form-data; name=\"upload\"; filename=\"data.bin\""));
    EXPECT_FALSE(parts[3].headers().contains("content-type"));
    EXPECT_EQ(parts[4].headers().value("content-transfer-encoding"), VByteArray("binary"));
    EXPECT_EQ(file.parent(), nullptr) << "devices are not adopted";

    VObject owner;
    VHttpMultiPart* owned = builder.buildMultiPart(&owner);
    EXPECT_EQ(owned->parent(), &owner);
}

// The VPointer turns null when its object dies, so it shows that the file went with the multipart
// at the end of the inner scope.
TEST(HttpMultiPart, OwnsWhatIsParentedToIt) {
    VPointer<VFile> file;
    {
        VHttpMultiPart multiPart;
        file = new VFile("/dev/null", &multiPart);
        EXPECT_FALSE(file.isNull());
    }
    EXPECT_TRUE(file.isNull());
}

// --- on the wire ---------------------------------------------------------------------------

class MultiPartUploadTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running without a server.
    void SetUp() override { ASSERT_TRUE(server.start()); }
    // Posts the multipart, ties its lifetime to the reply and runs the loop until the reply has
    // finished without error. As the reply is not deleted here, callers may go on reading the
    // multipart after this returns.
    VNetworkReply* send(VHttpMultiPart* multiPart, const VNetworkRequest& request) {
        VNetworkReply* reply = manager.post(request, multiPart);
        multiPart->setParent(reply);
        EXPECT_TRUE(waitFor(loop, reply));
        EXPECT_EQ(reply->error(), VNetworkReply::NoError) << reply->errorString().toStdString();
        return reply;
    }
    // If nothing has arrived this is an empty record, so the caller's comparisons fail instead of
    // reading an empty optional.
    RecordedRequest last() { return server.lastRequest().value_or(RecordedRequest{}); }

    // Members are destroyed in reverse order, so the loop outlives the manager that works on it.
    VEventLoop loop;
    VNetworkAccessManager manager;
    LoopbackServer server;
    loopback::TempDir dir;
};

TEST_F(MultiPartUploadTest, FieldsAndFilesArriveIntactAsParsedByTheServer) {
    // The step 31 shares no factor with 256, so the bytes run through all 256 values, among them
    // zero, CR and LF. At 70000 bytes the content is also larger than a 64 KiB buffer.
    const std::string binary = [] {
        std::string s;
        for (int i = 0; i < 70000; ++i)
            s += static_cast<char>(i * 31 % 256);
        return s;
    }();
    const std::string path = dir.file("photo.jpg");
    // The temporary stream is destroyed at the end of this statement, which writes out and closes
    // the file before VFile opens it.
    std::ofstream(path, std::ios::binary) << binary;
    auto* file = new VFile(VString::fromUtf8(path));
    ASSERT_TRUE(file->open(VIODevice::ReadOnly));

    VFormDataBuilder builder;
    builder.part("name").setBody("Rex");
    // The body holds a line break and two dashes, as a delimiter line begins. Only the full
    // boundary may end the part, so this text must arrive whole.
    builder.part("tags").setBody("a,b\r\n--not-a-boundary", "", "text/plain");
    builder.part("photo").setBodyDevice(file, "photo.jpg", "image/jpeg");
    builder.part("notes").setBody("über", "Grüße.txt", "text/plain; charset=utf-8");
    builder.part("empty").setBody(VByteArray(), "empty.bin");
    VHttpMultiPart* multiPart = builder.buildMultiPart();
    // The builder does not adopt devices, so the file is parented by hand. send() then parents the
    // multipart to the reply, and all three are released together.
    file->setParent(multiPart);
    // Taken before the device is read, and compared later with the Content-Length that was really
    // sent.
    const std::int64_t expectedSize = multiPart->size();

    send(multiPart, requestFor(server.url("/upload")));
    const RecordedRequest rec = last();
    ASSERT_TRUE(rec.multipart) << rec.rawHead;
    EXPECT_EQ(rec.header("content-type"), multiPart->contentType().toStdString());
    EXPECT_EQ(rec.header("content-length"), std::to_string(expectedSize));
    EXPECT_FALSE(rec.hasHeader("transfer-encoding"));
    ASSERT_EQ(rec.parts.size(), 5u);
    const char* names[] = {"name", "tags", "photo", "notes", "empty"};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(rec.parts[i].name, names[i]);
    EXPECT_EQ(rec.parts[0].content, "Rex");
    EXPECT_EQ(rec.parts[0].fileName, "");
    EXPECT_EQ(rec.parts[1].content, "a,b\r\n--not-a-boundary");
    EXPECT_EQ(rec.parts[1].contentType, "text/plain");
    EXPECT_EQ(rec.parts[2].fileName, "photo.jpg");
    EXPECT_EQ(rec.parts[2].contentType, "image/jpeg");
    EXPECT_EQ(rec.parts[2].content, binary);
    EXPECT_EQ(rec.parts[3].fileName, "Grüße.txt");
    EXPECT_EQ(rec.parts[3].content, "über");
    EXPECT_EQ(rec.parts[3].contentType, "text/plain; charset=utf-8");
    EXPECT_EQ(rec.parts[4].fileName, "empty.bin");
    EXPECT_EQ(rec.parts[4].content, "");
}

// The multipart's own boundary must win over whatever Content-Type the request carries, or the
// server could not split the body.
TEST_F(MultiPartUploadTest, AlwaysLabelledAsMultipartWithItsBoundary) {
    struct Case {
        const char* requested; // nullptr: no Content-Type on the request
        // The header up to the boundary, which is random for each multipart and is therefore
        // appended only when comparing.
        std::string expectedPrefix;
        bool parsed; // the server sees form data
    };
    // A type that is not multipart, such as JSON, is replaced by form-data. A multipart type keeps
    // its spelling and its other parameters, gets the real boundary appended and loses a boundary
    // of its own, such as "wrong".
    const Case cases[] = {
        {nullptr, "multipart/form-data; boundary=", true},
        {"application/json", "multipart/form-data; boundary=", true},
        {"multipart/form-data", "multipart/form-data; boundary=", true},
        {"multipart/form-data; boundary=wrong", "multipart/form-data; boundary=", true},
        // cpp-httplib recognises form data in lower case only.
        {"Multipart/Form-Data; charset=utf-8", "Multipart/Form-Data; charset=utf-8; boundary=", false},
        {"multipart/mixed", "multipart/mixed; boundary=", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested ? c.requested : "(none)");
        VFormDataBuilder builder;
        builder.part("k").setBody("v");
        VHttpMultiPart* multiPart = builder.buildMultiPart();
        VNetworkRequest request = requestFor(server.url("/typed"));
        if (c.requested)
            request.setHeader(VNetworkRequest::ContentTypeHeader, c.requested);
        send(multiPart, request);
        const RecordedRequest rec = last();
        // Comparing the whole list also shows that the header was sent once, with no second
        // Content-Type beside it.
        EXPECT_EQ(rec.headerValues("content-type"),
                  std::vector<std::string>{c.expectedPrefix + multiPart->boundary().toStdString()});
        EXPECT_EQ(rec.multipart, c.parsed);
        if (c.parsed) {
            ASSERT_EQ(rec.parts.size(), 1u);
            EXPECT_EQ(rec.parts[0].content, "v");
        }
    }
}

TEST_F(MultiPartUploadTest, ExactWireForm) {
    // Declared before the server whose handler writes to it, so that it is destroyed after that
    // server.
    std::string captured;
    RawServer raw([&](RawConnection& c) {
        std::string head, body;
        if (!c.readRequest(head, body))
            return;
        captured = body;
        c.write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    });
    ASSERT_TRUE(raw.start());
    VFormDataBuilder builder;
    builder.part("a").setBody("1");
    builder.part("f").setBody("xyz", "a.txt", "text/plain");
    VHttpMultiPart* multiPart = builder.buildMultiPart();
    // A fixed boundary makes the bytes predictable. It has to be set before sending, since the
    // header and the delimiters both use it.
    ASSERT_TRUE(multiPart->setBoundary("BOUNDARY"));
    send(multiPart, requestFor(raw.url("/")));
    EXPECT_EQ(captured, "--BOUNDARY\r\n"
                        "Content-Disposition: form-data; name=\"a\"\r\n"
                        "\r\n"
                        "1\r\n"
                        "--BOUNDARY\r\n"
                        "Content-Disposition: form-data; name=\"f\"; filename=\"a.txt\"\r\n"
                        "Content-Type: text/plain\r\n"
                        "\r\n"
                        "xyz\r\n"
                        "--BOUNDARY--\r\n");
    // size() counts delimiters, part headers and line breaks as well as the contents, so it equals
    // the whole body on the wire.
    EXPECT_EQ(multiPart->size(), static_cast<std::int64_t>(captured.size()));
}

TEST_F(MultiPartUploadTest, DeviceOfUnknownSizeIsSentChunked) {
    const std::string data(150000, 's');
    auto* device = new SequentialDevice(data);
    ASSERT_TRUE(device->open(VIODevice::ReadOnly));
    VFormDataBuilder builder;
    builder.part("stream").setBodyDevice(device, "stream.bin");
    VHttpMultiPart* multiPart = builder.buildMultiPart();
    device->setParent(multiPart);
    // One part of unknown size makes the size of the whole multipart unknown.
    EXPECT_EQ(multiPart->size(), -1);
    send(multiPart, requestFor(server.url("/chunked")));
    const RecordedRequest rec = last();
    EXPECT_EQ(rec.header("transfer-encoding"), "chunked");
    EXPECT_FALSE(rec.hasHeader("content-length"));
    ASSERT_EQ(rec.parts.size(), 1u);
    EXPECT_EQ(rec.parts[0].content, data);
}

TEST_F(MultiPartUploadTest, DeviceIsReadFromItsPositionAndOpenedWhenClosed) {
    const std::string path = dir.file("offset.txt");
    std::ofstream(path) << "skip-this|send-this";
    VFile opened(VString::fromUtf8(path));
    ASSERT_TRUE(opened.open(VIODevice::ReadOnly));
    // "skip-this|" is 10 characters long, so reading starts at "send-this".
    ASSERT_TRUE(opened.seek(10));
    // Left closed on purpose: the upload has to open it and read from the start. Both files are
    // local objects without a parent, which works because send() returns only after the reply has
    // finished.
    VFile closed(VString::fromUtf8(path));
    VFormDataBuilder builder;
    builder.part("opened").setBodyDevice(&opened, "o.txt");
    builder.part("closed").setBodyDevice(&closed, "c.txt");
    VHttpMultiPart* multiPart = builder.buildMultiPart();
    send(multiPart, requestFor(server.url("/pos")));
    const RecordedRequest rec = last();
    ASSERT_EQ(rec.parts.size(), 2u);
    EXPECT_EQ(rec.parts[0].content, "send-this");
    EXPECT_EQ(rec.parts[1].content, "skip-this|send-this");
}

TEST_F(MultiPartUploadTest, MissingDeviceFailsTheReplyWithoutSending) {
    auto* device = new VFile(VString::fromUtf8(dir.file("gone.txt")));
    VFormDataBuilder builder;
    builder.part("f").setBodyDevice(device, "gone.txt");
    VHttpMultiPart* multiPart = builder.buildMultiPart();
    // Posted directly and not through send(), which expects success and would give the multipart
    // to the reply. Here it must stay free to be posted a second time.
    VNetworkReply* unopenable = manager.post(requestFor(server.url("/x")), multiPart);
    ASSERT_TRUE(waitFor(loop, unopenable));
    EXPECT_EQ(unopenable->error(), VNetworkReply::ContentReadError)
        << unopenable->errorString().toStdString();
    // The part now refers to a device that no longer exists. The second post must notice this and
    // fail in the same way, not send an empty part.
    delete device;
    VNetworkReply* destroyed = manager.post(requestFor(server.url("/x")), multiPart);
    ASSERT_TRUE(waitFor(loop, destroyed));
    EXPECT_EQ(destroyed->error(), VNetworkReply::ContentReadError);
    EXPECT_EQ(server.requestCount(), 0u);
    // It never got a parent, so it is deleted by hand, after both replies have finished with it.
    delete multiPart;
}

TEST_F(MultiPartUploadTest, DeviceBodyWithoutMultipart) {
    const std::string path = dir.file("raw.bin");
    std::ofstream(path, std::ios::binary) << std::string(123456, 'r');
    VFile file(VString::fromUtf8(path));
    VNetworkRequest request = requestFor(server.url("/raw"));
    request.setHeader(VNetworkRequest::ContentTypeHeader, "application/octet-stream");
    VNetworkReply* reply = manager.put(request, &file);
    std::int64_t lastUpload = 0, uploadTotal = 0;
    // Connected after put() and still in time, because the transfer runs only when the loop does.
    // Each call overwrites the last, so the final pair of values remains.
    reply->uploadProgress.connect([&](std::int64_t sent, std::int64_t total) {
        lastUpload = sent;
        uploadTotal = total;
    });
    ASSERT_TRUE(waitFor(loop, reply));
    EXPECT_EQ(reply->error(), VNetworkReply::NoError) << reply->errorString().toStdString();
    const RecordedRequest rec = last();
    EXPECT_EQ(rec.method, "PUT");
    EXPECT_EQ(rec.header("content-length"), "123456");
    EXPECT_EQ(rec.header("content-type"), "application/octet-stream");
    EXPECT_EQ(rec.body, std::string(123456, 'r'));
    EXPECT_EQ(lastUpload, 123456);
    EXPECT_EQ(uploadTotal, 123456);
}
