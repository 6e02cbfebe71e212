// Comments as the code writer wraps them: no line may end in a backslash, which would make the
// next line of code part of the comment.
#include "emit/CodeWriter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace VessaOpenApiGen;

namespace {

TEST(CodeWriterComment, NoWrappedLineEndsInABackslash) {
    // A command line continued with backslashes, long enough to wrap at every one of them.
    std::string text;
    for (int i = 0; i < 12; ++i)
        text += "--proto_path=/some/long/path/number" + std::to_string(i) + " \\ ";
    CodeWriter writer;
    writer.comment(text);
    std::istringstream lines(writer.text());
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        ASSERT_FALSE(line.empty());
        EXPECT_NE(line.back(), '\\') << line;
        EXPECT_EQ(line.rfind("//", 0), 0u) << line;
    }
    EXPECT_GT(count, 3);
}

} // namespace
