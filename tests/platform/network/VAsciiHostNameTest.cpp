// The host that goes on the wire: international names in their ASCII form whatever the locale,
// everything else exactly as given.
#include "../../../src/platform/network/VAsciiHostName_p.h"

#include <gtest/gtest.h>

using Vessa::detail::withAsciiHost;

TEST(AsciiHostName, InternationalNamesBecomeAsciiAndTheRestOfTheUrlStays) {
    struct Case {
        const char* url;
        const char* wire;
    };
    const Case cases[] = {
        // Escaped UTF-8, as encoded URLs hold it; user info, port, path, query and fragment stay.
        {"http://b%C3%BCcher.example/a", "http://xn--bcher-kva.example/a"},
        {"https://u:p%C3%BC@b%C3%BCcher.example:8443/p?q=%C3%BC#f",
         "https://u:p%C3%BC@xn--bcher-kva.example:8443/p?q=%C3%BC#f"},
        {"http://b%c3%bccher.example", "http://xn--bcher-kva.example"},
        // Case folded and normalised; non-transitional: "ß" is not "ss".
        {"http://B%C3%9CCHER.example/", "http://xn--bcher-kva.example/"},
        {"http://u%CC%88ber.example/", "http://xn--ber-goa.example/"},
        {"http://fa%C3%9F.example/", "http://xn--fa-hia.example/"},
        // Nothing to convert: ASCII names (escaped ASCII is libcurl's to read), IP literals.
        {"http://api.example:80/x%C3%BC", "http://api.example:80/x%C3%BC"},
        {"http://%61pi.example/", "http://%61pi.example/"},
        {"http://[::1]:8080/", "http://[::1]:8080/"},
        {"http://127.0.0.1/", "http://127.0.0.1/"},
        // Names that are not valid international names: left for libcurl to refuse.
        {"http://%E2%98%83%00.example/", "http://%E2%98%83%00.example/"},
        {"http://%FF%FE.example/", "http://%FF%FE.example/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withAsciiHost(VByteArray(c.url)).toStdString(), c.wire) << c.url;
}
