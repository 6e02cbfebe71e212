// The file name and temporary flag of a downloaded body, from its Content-Disposition header.
#include <VessaOpenApiCommon/VOAIHttpRequest.h>

#include "../../src/http/VOAIDispositionFilename_p.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

using namespace VessaOpenApiCommon;

namespace {

// Table-driven checks of how a Content-Disposition header value turns into a file name and a
// temporary flag. Each row of kCases pairs a header with the expected flag and name, and the first
// test passes the rows one by one to dispositionFilename, which returns both results. The second
// test leaves the table aside and gives decodeDispositionFilename each of the 256 byte values,
// once as a plain value and once as an extended one, and the two forms must agree. Rows share no
// state, so their order does not matter.
struct Case {
    // Printed when an expectation fails, so it has to identify its row. Being a C string it ends
    // at the first NUL, which is why rows that need that byte write it as %00.
    const char* header;
    // False just for the type "attachment" in any letter case; an empty header and
    // "attachment-ish" both give true.
    bool temporary;
    const char* name; // UTF-8
};

// clang-format off
const Case kCases[] = {
    // Disposition type decides the temporary flag.
    {"", true, ""},
    {"attachment", false, ""},
    {"  Attachment  ", false, ""},
    {"inline", true, ""},
    {"ATTACHMENT ; filename=a.txt", false, "a.txt"},
    {"inline; filename=a.txt", true, "a.txt"},
    {"form-data; name=\"f\"; filename=f.bin", true, "f.bin"},
    {"attachment-ish; filename=a.txt", true, "a.txt"},
    // Plain values: quotes, white space, percent-decoding read as Latin-1, parameter name case.
    {"attachment; filename=\"a b.txt\"", false, "a b.txt"},
    {"attachment; filename=   spaced.txt  ", false, "spaced.txt"},
    {"attachment; FileName=Up.txt", false, "Up.txt"},
    {"attachment; filename=%41.txt", false, "A.txt"},
    {"attachment; filename=%c3%a4", false, "Ã¤"},
    {"attachment; filename=%E4.txt", false, "ä.txt"},
    {"attachment; filename=100%.txt", false, "100%.txt"},
    {"attachment; filename=\"\"", false, ""},
    {"attachment; filename=\"", false, ""},
    {"attachment; filename=", false, ""},
    {"attachment; filename=\"a;b.txt\"", false, "_a"},
    // Which parameter wins: the first extended value that decodes, else the last plain one.
    {"attachment; filename=x.txt; filename*=UTF-8''%C3%A4.txt", false, "ä.txt"},
    {"attachment; filename*=UTF-8''%C3%A4.txt; filename=x.txt", false, "ä.txt"},
    {"attachment; filename*=koi8-r''abc; filename=x.txt", false, "x.txt"},
    {"attachment; filename*=utf-8''; filename=x.txt", false, "x.txt"},
    {"attachment; filename*=utf-8''a.txt; filename*=utf-8''b.txt", false, "a.txt"},
    {"attachment; filename=a.txt; filename=b.txt", false, "b.txt"},
    {"attachment; filename=a.txt; filename=\"\"", false, "a.txt"},
    {"attachment; filename=a.txt; filename*=bogus", false, "a.txt"},
    // Extended values: every charset of the table, language ignored.
    {"attachment; filename*=iso-8859-1'de'%E4.txt", false, "ä.txt"},
    {"attachment; filename*=ISO-8859-1''%A3%20rates", false, "£ rates"},
    {"attachment; filename*=UTF-8'en'%E2%82%AC%20rates.txt", false, "€ rates.txt"},
    {"attachment; filename*=utf-8''%FF.txt", false, "\xEF\xBF\xBD.txt"},
    {"attachment; filename*=\"utf-8''quoted.txt\"", false, "quoted.txt"},
    {"attachment; filename*=utf-16''%41%00", false, "A"},
    {"attachment; filename*=UTF-16''%3D%D8%00%DE", false, "\xF0\x9F\x98\x80"},
    {"attachment; filename*=utf-16''%41", false, ""},
    {"attachment; filename*=utf-32''%41%00%00%00%42%00%00%00", false, "AB"},
    {"attachment; filename*=UTF-32''%00%F6%01%00", false, "\xF0\x9F\x98\x80"},
    {"attachment; filename*=utf-32''%00%00%11%00", false, "\xEF\xBF\xBD"},
    {"attachment; filename*=utf-32''%41%00%00", false, ""},
    {"attachment; filename*=us-ascii''abc", false, ""},
    {"attachment; filename*=''abc", false, ""},
    // Malformed extended values give nothing.
    {"attachment; filename*=abc", false, ""},
    {"attachment; filename*=utf-8'", false, ""},
    {"attachment; filename*=utf-8'abc", false, ""},
    {"attachment; filename*=", false, ""},
    // Reduced to one path component.
    {"attachment; filename=../../etc/passwd", false, "passwd"},
    {"attachment; filename=/etc/passwd", false, "passwd"},
    {"attachment; filename=dir\\sub\\x.txt", false, "x.txt"},
    {"attachment; filename=a/b\\c", false, "c"},
    {"attachment; filename=a\\b/c", false, "c"},
    {"attachment; filename=dir/", false, ""},
    {"attachment; filename=%2E%2E%2Fx", false, "x"},
    {"attachment; filename*=utf-8''..%2F..%5Cx", false, "x"},
    // Characters that file systems or shells treat specially become "_".
    {"attachment; filename=a:b?.txt", false, "a_b_.txt"},
    {"attachment; filename=<a>|b*\"c", false, "_a__b__c"},
    {"attachment; filename=a%0Ab%00c%7F.txt", false, "a_b_c_.txt"},
    {"attachment; filename=..", false, "__"},
    {"attachment; filename=...", false, "___"},
    {"attachment; filename=....", false, "____"},
    {"attachment; filename=a..b", false, "a__b"},
    {"attachment; filename=x.", false, "x_"},
    {"attachment; filename=a.b", false, "a.b"},
    {"attachment; filename=.profile", false, ".profile"},
    {"attachment; filename=~tmp", false, "_tmp"},
    {"attachment; filename=r\xC3\xA9sum\xC3\xA9 (1)!.pdf", false, "rÃ©sumÃ© (1)!.pdf"},
};
// clang-format on

} // namespace

// The rows also pin the order of the steps: "%2E%2E%2Fx" gives "x", so percent-decoding happens
// before the value is cut to its last path component.
TEST(DispositionFilename, HeaderGivesTheExpectedNameAndTemporaryFlag) {
    for (const Case& c : kCases) {
        const detail::DispositionFilename got = detail::dispositionFilename(c.header);
        EXPECT_EQ(got.fileName.toStdString(), c.name) << c.header;
        EXPECT_EQ(got.temporary, c.temporary) << c.header;
    }
}

TEST(DispositionFilename, EveryByteValueIsKeptOrReplacedInBothForms) {
    // An int, because an eight-bit counter would wrap from 255 to 0 and the loop would not end.
    for (int b = 0; b < 256; ++b) {
        // Two hex digits and the terminating NUL need three of the four bytes.
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", b);
        // For b = 0x41 this is "a%41b". The letters on both sides keep the tested byte away from
        // the ends, where trimming or the rule for a trailing dot could change it.
        const VByteArray raw = VByteArray("a%") + hex + "b";
        const VString plain = VOAIHttpRequestWorker::decodeDispositionFilename(raw, false);
        // An extended value has the form charset'language'text. Latin-1 is the charset here
        // because plain values are read as Latin-1 too; with utf-8 a lone byte from 0x80 up would
        // not decode to the same character.
        const VString extended = VOAIHttpRequestWorker::decodeDispositionFilename("iso-8859-1''" + raw, true);
        EXPECT_EQ(plain, extended) << b;

        // Separators cut the name instead of being replaced: "a/b" leaves "b". The three-character
        // check below cannot hold for them, so they are settled first.
        if (b == '/' || b == '\\') {
            EXPECT_EQ(plain, VString("b")) << b;
            continue;
        }
        // Bytes from 0x80 up are kept, including 0x80 to 0x9F. A single dot between two letters is
        // kept as well, so it is not in this set.
        const bool replaced =
            b < 0x20 || b == 0x7f || std::string_view("\"*:<>?|~").find(char(b)) != std::string_view::npos;
        // Fatal, because the next line reads index 1.
        ASSERT_EQ(plain.size(), 3) << b;
        // The cast is enough to get the expected character, since the first 256 Unicode code
        // points are those of Latin-1.
        EXPECT_EQ(plain[1], replaced ? u'_' : char16_t(b)) << b;
    }
}
