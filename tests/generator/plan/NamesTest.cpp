// The naming module: raw names from documents become identifiers that compile and stay apart.
#include "plan/Names.h"

#include <gtest/gtest.h>

#include <cctype>

using namespace VessaOpenApiGen;

namespace {

// Checks cppName, which turns raw names into identifiers, and NameScope, which keeps claimed names
// apart. The first test pins exact results in both styles, the second checks rules that must hold
// whatever the exact result is, and the third claims names one after another, where each answer
// depends on the claims before it.
TEST(Names, RawNamesBecomeIdentifiers) {
    struct Case {
        const char* raw;
        const char* type;
        const char* member;
    };
    // A run of capitals counts as one word, so HTTPStatus becomes HttpStatus. "class" needs its
    // underscore only as a member, since Class is no keyword. A leading digit gets N in a type but
    // an underscore in a member. Characters without a Latin form become their code points, as in
    // U65E5.
    const Case cases[] = {
        {"pet", "Pet", "pet"},
        {"pet_id", "PetId", "petId"},
        {"pet-id", "PetId", "petId"},
        {"HTTPStatus", "HttpStatus", "httpStatus"},
        {"class", "Class", "class_"},
        {"2fa", "N2fa", "_2fa"},
        {"", "Empty", "empty"},
        {"$ref", "Ref", "ref"},
        {"a b", "AB", "aB"},
        {"Über/größe", "UberGrosse", "uberGrosse"},
        {"ÄpfelÖl", "ApfelOl", "apfelOl"},
        {"日本", "U65E5U672C", "u65e5U672C"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cppName(c.raw, NameStyle::Type), c.type) << c.raw;
        EXPECT_EQ(cppName(c.raw, NameStyle::Member), c.member) << c.raw;
    }
}

TEST(Names, EveryNameIsAnIdentifierThatIsNoKeyword) {
    // Besides keywords, the list has macro names such as errno and EOF, bytes that are not valid
    // UTF-8, and a line break.
    for (const char* raw : {"int", "NULL", "errno", "assert", "__x", "_Reserved", "日本", "\xff\xfe", "a\nb",
                            "operator", "co_await", "true", "EOF", "std", "for", "unsigned"}) {
        for (NameStyle style : {NameStyle::Type, NameStyle::Member}) {
            const std::string name = cppName(raw, style);
            ASSERT_FALSE(name.empty()) << raw;
            EXPECT_FALSE(isReservedWord(name)) << raw << " -> " << name;
            EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(name[0]))) << raw << " -> " << name;
            // C++ reserves names with two underscores in a row, and those that begin with an
            // underscore and a capital.
            EXPECT_EQ(name.find("__"), std::string::npos) << raw << " -> " << name;
            EXPECT_FALSE(name.size() > 1 && name[0] == '_' &&
                         std::isupper(static_cast<unsigned char>(name[1])))
                << raw << " -> " << name;
            for (char c : name)
                EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '_') << raw << " -> " << name;
        }
    }
}

TEST(Names, AScopeKeepsNamesApartAndAFileScopeIgnoresCase) {
    NameScope members;
    EXPECT_EQ(members.claim("petId"), "petId");
    EXPECT_EQ(members.claim("petId"), "petId2");
    EXPECT_EQ(members.claim("petId"), "petId3");
    // The default scope respects case, so PetId is still free after three claims of petId.
    EXPECT_EQ(members.claim("PetId"), "PetId");

    NameScope files(NameScope::Case::Insensitive);
    // Reserving comes before the claims, so that VString is already taken when it is asked for.
    reserveNamespaceScopeNames(files);
    EXPECT_EQ(files.claim("Pet"), "Pet");
    // The number is added to the spelling that was asked for, not to the earlier Pet.
    EXPECT_EQ(files.claim("PET"), "PET2");
    EXPECT_NE(files.claim("VString"), "VString");
    // Windows treats CON as a device name in any case, so a file cannot use it.
    EXPECT_NE(files.claim("Con"), "Con");
}

} // namespace
