// Inputs found by fuzzing, kept as regressions: each once broke a property the fuzz target checks.
#include <VessaCore/VUrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// inet_pton stops at a NUL, so "[::" NUL ... "]" passed as the address "::" while the bytes after
// the NUL stayed in the host, and every readable rendering of the URL grew by one more re-encoding.
TEST(FuzzFindings, IpLiteralHostWithANulInsideIsRefusedInEveryMode) {
    const std::vector<std::string> inputs = {
        std::string("//[::\0\x80]", 8),
        std::string("http://[::1\0\0\0\x80]:85/v1e", 23),
        std::string("http://[::1\0]/", 14),
    };
    for (const std::string& input : inputs) {
        for (const auto mode : {VUrl::StrictMode, VUrl::TolerantMode}) {
            SCOPED_TRACE(::testing::PrintToString(input) +
                         (mode == VUrl::StrictMode ? " strict" : " tolerant"));
            const VUrl url =
                VUrl::fromEncoded(VByteArray(input.data(), static_cast<std::ptrdiff_t>(input.size())), mode);
            EXPECT_FALSE(url.isValid());
            EXPECT_TRUE(url.toEncoded().isEmpty());
        }
    }
    // The address without the NUL still parses.
    EXPECT_TRUE(VUrl::fromEncoded(VByteArray("http://[::1]:85/v1e"), VUrl::StrictMode).isValid());
    VUrl url(VString("http://127.0.0.1/"));
    url.setHost(VString::fromUtf8(std::string("[::1\0x]", 7).data(), 7));
    EXPECT_FALSE(url.isValid());
}
