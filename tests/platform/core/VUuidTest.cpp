#include <VessaCore/VUuid.h>

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

namespace {

bool isLowerHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

TEST(VUuid, RandomUuidsAreVersion4InThe36CharacterForm) {
    for (int i = 0; i < 200; ++i) {
        const VUuid uuid = VUuid::createUuid();
        ASSERT_FALSE(uuid.isNull());
        EXPECT_EQ(uuid.version(), 4);
        const std::string text = uuid.toString(VUuid::WithoutBraces).toStdString();
        ASSERT_EQ(text.size(), 36u) << text;
        for (std::size_t j = 0; j < text.size(); ++j) {
            if (j == 8 || j == 13 || j == 18 || j == 23)
                EXPECT_EQ(text[j], '-') << text;
            else
                EXPECT_TRUE(isLowerHex(text[j])) << text;
        }
        EXPECT_EQ(text[14], '4') << text;
        EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
        EXPECT_EQ(uuid.toString(VUuid::WithBraces).toStdString(), "{" + text + "}");
        EXPECT_EQ(uuid.toString().toStdString(), "{" + text + "}");
    }
}

TEST(VUuid, RandomUuidsDoNotRepeat) {
    std::unordered_set<std::string> seen;
    for (int i = 0; i < 20000; ++i)
        ASSERT_TRUE(seen.insert(VUuid::createUuid().toByteArray(VUuid::Id128).toStdString()).second);
}

TEST(VUuid, TextFormsParseBack) {
    const VUuid uuid = VUuid::createUuid();
    for (const VUuid::StringFormat format : {VUuid::WithBraces, VUuid::WithoutBraces, VUuid::Id128}) {
        EXPECT_EQ(VUuid::fromString(uuid.toString(format)), uuid);
        EXPECT_EQ(VUuid::fromString(uuid.toByteArray(format)), uuid);
        EXPECT_EQ(VUuid::fromString(uuid.toString(format).toUpper()), uuid);
    }
    EXPECT_EQ(VUuid::fromRfc4122(uuid.toRfc4122()), uuid);

    const VUuid known = VUuid::fromString("{123E4567-e89b-12d3-a456-426614174000}");
    EXPECT_EQ(known.toString(VUuid::WithoutBraces).toStdString(), "123e4567-e89b-12d3-a456-426614174000");
    EXPECT_EQ(known.toString(VUuid::Id128).toStdString(), "123e4567e89b12d3a456426614174000");
    EXPECT_EQ(known.version(), 1);
}

TEST(VUuid, MalformedTextGivesTheNullUuid) {
    for (const char* text :
         {"", "123e4567-e89b-12d3-a456-42661417400", "123e4567-e89b-12d3-a456-4266141740000",
          "123e4567e89b-12d3-a456-426614174000-", "{123e4567-e89b-12d3-a456-426614174000",
          "123e4567-e89b-12d3-a456-42661417400g", "(123e4567-e89b-12d3-a456-426614174000)"})
        EXPECT_TRUE(VUuid::fromString(text).isNull()) << text;
    EXPECT_TRUE(VUuid().isNull());
    EXPECT_EQ(VUuid().toString(VUuid::WithoutBraces).toStdString(), "00000000-0000-0000-0000-000000000000");
    EXPECT_TRUE(VUuid::fromRfc4122(VByteArray("short")).isNull());
}

} // namespace
