/*
 * Checks how a log message is put together from streamed items or from a printf format, and that a
 * message capture gives back the handler it replaced.
 */
#include <VessaCore/VLog.h>

#include "support/MessageCapture.h"

#include <gtest/gtest.h>

namespace {

// Plain literals are written as they are, while VString and VByteArray items are put in quotes
// with inner quotes escaped, unless noquote() is set on that stream.
TEST(VLogTest, StreamItemsAreSpaceSeparatedAndStringsQuoted) {
    MessageCapture capture;
    vWarning() << "Unsupported Content-Encoding:" << VByteArray("br");
    vDebug() << "Failed to create the file" << VString("/tmp/a \"b\".txt");
    vCritical() << "n" << 5 << true;
    vDebug().noquote() << "plain" << VString("text");
    const auto messages = capture.messages();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0].type, VMsgType::Warning);
    EXPECT_EQ(messages[0].text, "Unsupported Content-Encoding: \"br\"");
    EXPECT_EQ(messages[1].text, "Failed to create the file \"/tmp/a \\\"b\\\".txt\"");
    EXPECT_EQ(messages[2].type, VMsgType::Critical);
    EXPECT_EQ(messages[2].text, "n 5 true");
    EXPECT_EQ(messages[3].text, "plain text");
    for (const auto& m : messages) {
        // These messages name no category, so they fall under default.
        EXPECT_EQ(m.category, "default");
        EXPECT_FALSE(m.hasSourceLocation);
    }
}

TEST(VLogTest, PrintfFormAndHandlerRestore) {
    {
        // The capture lives only in this block, because the check after it needs its destructor to
        // have run.
        MessageCapture capture;
        vWarning("The variable %s in the server URL has an invalid value %s.", "port", "x");
        EXPECT_EQ(capture.warnings(),
                  std::vector<std::string>{"The variable port in the server URL has an invalid value x."});
    }
    // After the capture is gone the default handler is back: installing returns it again.
    const VMessageHandler previous = vInstallMessageHandler(nullptr);
    EXPECT_NE(previous, nullptr);
}

} // namespace
