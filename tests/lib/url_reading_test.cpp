#include "lib/url_reading.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quellmark {
namespace {

using namespace std::string_literals;

std::string shown(const std::optional<url_reading>& reading) {
    if (!reading) return "<none>";
    return reading->scheme + " [" + reading->user + "] [" + reading->password + "] " + reading->host + " " +
           std::to_string(reading->port) + " " + reading->path + " ?" + reading->query;
}

// Each row as a browser's URL reader gives it (user and password decoded, the port filled in).
TEST(WebUrlReading, ReadsHttpAddressesAsTheUrlStandardDoes) {
    struct reading_case {
        std::string address;
        std::optional<url_reading> reading;
    };
    const reading_case cases[] = {
        {"http://127.0.0.1:1\\@127.0.0.1:2/ok", url_reading{"http", "", "", "127.0.0.1", 1, "/@127.0.0.1:2/ok", ""}},
        {"HTTPS://Example.COM", url_reading{"https", "", "", "example.com", 443, "/", ""}},
        {"http:\\\\h\\x", url_reading{"http", "", "", "h", 80, "/x", ""}},
        {"http:h/x", url_reading{"http", "", "", "h", 80, "/x", ""}},
        {"http:///h/x", url_reading{"http", "", "", "h", 80, "/x", ""}},
        {"http://u@v@h/", url_reading{"http", "u@v", "", "h", 80, "/", ""}},
        {"http://a:b:c@h/p", url_reading{"http", "a", "b:c", "h", 80, "/p", ""}},
        {"http://a%40b:%3A@h/", url_reading{"http", "a@b", ":", "h", 80, "/", ""}},
        {"http://127.0.0.%31/", url_reading{"http", "", "", "127.0.0.1", 80, "/", ""}},
        {"http://0x7f.1/", url_reading{"http", "", "", "127.0.0.1", 80, "/", ""}},
        {"http://0177.0.0.1/", url_reading{"http", "", "", "127.0.0.1", 80, "/", ""}},
        {"http://2130706433/", url_reading{"http", "", "", "127.0.0.1", 80, "/", ""}},
        {"http://1.2.3.4./", url_reading{"http", "", "", "1.2.3.4", 80, "/", ""}},
        {"http://1.256/", url_reading{"http", "", "", "1.0.1.0", 80, "/", ""}},
        {"http://1.2.3.256/", std::nullopt},
        {"http://1.16777216/", std::nullopt},
        {"http://foo.1/", std::nullopt},
        {"http://foo.0x/", std::nullopt},
        {"http://1.2.3.4.5/", std::nullopt},
        {"http://0x100000000/", std::nullopt},
        {"http://h:/x", url_reading{"http", "", "", "h", 80, "/x", ""}},
        {"http://h:0080/x", url_reading{"http", "", "", "h", 80, "/x", ""}},
        {"http://h:443/", url_reading{"http", "", "", "h", 443, "/", ""}},
        {"http://h:65536/", std::nullopt},
        {"http://h:1a/", std::nullopt},
        {"http://[::1]:8080/", url_reading{"http", "", "", "[::1]", 8080, "/", ""}},
        {"http://[0:0:0:0:0:0:0:1]/", url_reading{"http", "", "", "[::1]", 80, "/", ""}},
        {"http://[fe80::1%25eth0]/", std::nullopt},
        {"http://[::1/", std::nullopt},
        {"http://a[b]/", std::nullopt},
        {"http://h/a\\b", url_reading{"http", "", "", "h", 80, "/a/b", ""}},
        {"http://h/a/%2e%2e/b", url_reading{"http", "", "", "h", 80, "/b", ""}},
        {"http://h/a/.%2E/b", url_reading{"http", "", "", "h", 80, "/b", ""}},
        {"http://h/a/./b/..", url_reading{"http", "", "", "h", 80, "/a/", ""}},
        {"http://h/a/..", url_reading{"http", "", "", "h", 80, "/", ""}},
        {"http://u#x@h/", url_reading{"http", "", "", "u", 80, "/", ""}},
        {"http://u?x@h/", url_reading{"http", "", "", "u", 80, "/", "x@h/"}},
        {"http://h/{x}", url_reading{"http", "", "", "h", 80, "/%7Bx%7D", ""}},
        {"http://h/\xC3\xA9?\xC3\xA9'", url_reading{"http", "", "", "h", 80, "/%C3%A9", "%C3%A9%27"}},
        {"http://h_a.com/", url_reading{"http", "", "", "h_a.com", 80, "/", ""}},
        {"http://h.%41.com/", url_reading{"http", "", "", "h.a.com", 80, "/", ""}},
        {"http://h%2F.com/", std::nullopt},
        {"http://h%00.com/", std::nullopt},
        {"http://@h/", url_reading{"http", "", "", "h", 80, "/", ""}},
        {"http://u@/", std::nullopt},
        {"http://:80/", std::nullopt},
        {"http://h/a?b?c#d?e", url_reading{"http", "", "", "h", 80, "/a", "b?c"}},
        // Not read here: the web view's own forms of them are not repeated.
        {"http://ex%C3%A9.com/", std::nullopt},
        {"http://ex\xC3\xA9.com/", std::nullopt},
        {"http://xn--ex-cja.com/", std::nullopt},
        {"http://a.XN--abc/", std::nullopt},
        {"http://a-xn--b.com/", url_reading{"http", "", "", "a-xn--b.com", 80, "/", ""}},
        {" http://h/", std::nullopt},
        {"http://h/a\tb", std::nullopt},
        {"ftp://h/", std::nullopt},
        {"h:80/x", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(shown(web_url_reading(c.address)), shown(c.reading)) << c.address;
}

// Each row as a browser resolves a redirect's Location from the address that answered; the last
// column says whether libcurl resolves it to the same place.
TEST(WebUrlReading, ResolvesALocationAgainstTheAddressThatAnsweredAsTheUrlStandardDoes) {
    const std::string base = "http://u:p@127.0.0.1:1/e/coach/request?q=1#top";
    const auto at_base = [](std::string path, std::string query) { return url_reading{"http", "u", "p", "127.0.0.1", 1, std::move(path), std::move(query)}; };
    struct resolution_case {
        std::string location;
        std::optional<url_reading> reading;
        bool alike;
    };
    const resolution_case cases[] = {
        {"http://h:2/x", url_reading{"http", "", "", "h", 2, "/x", ""}, true},
        {"HTTPS:h/x", url_reading{"https", "", "", "h", 443, "/x", ""}, false},
        {"//h:2/x?y#z", url_reading{"http", "", "", "h", 2, "/x", "y"}, true},
        {"/x", at_base("/x", ""), true},
        {"x/./y/../z", at_base("/e/coach/x/z", ""), true},
        {"../../../x", at_base("/x", ""), true},
        {"..", at_base("/e/", ""), true},
        {".", at_base("/e/coach/", ""), true},
        {"?r", at_base("/e/coach/request", "r"), true},
        {"/x#f", at_base("/x", ""), true},
        {"/x?{'}", at_base("/x", "{%27}"), true},
        // The base's own scheme leaves the rest to be read against the base.
        {"http:/127.0.0.1:2/x", at_base("/127.0.0.1:2/x", ""), false},
        {"HTTP:/127.0.0.1:2/x", at_base("/127.0.0.1:2/x", ""), false},
        {"http:x", at_base("/e/coach/x", ""), false},
        {"http:?r", at_base("/e/coach/request", "r"), false},
        {"http:\\\\h/x", url_reading{"http", "", "", "h", 80, "/x", ""}, false},
        {"http:///h/x", url_reading{"http", "", "", "h", 80, "/x", ""}, true},
        // Two slashes of either kind start a host; one starts a path.
        {"/\\127.0.0.1:2/../x", url_reading{"http", "", "", "127.0.0.1", 2, "/x", ""}, false},
        {"\\\\h/x", url_reading{"http", "", "", "h", 80, "/x", ""}, false},
        {"\\x", at_base("/x", ""), false},
        {"a\\b", at_base("/e/coach/a/b", ""), false},
        // No path and no query: the base itself, query included.
        {"#f", at_base("/e/coach/request", "q=1"), false},
        {"", at_base("/e/coach/request", "q=1"), false},
        {"/x/%2e%2e/y", at_base("/y", ""), false},
        {"1.2.3.4:80/x", at_base("/e/coach/1.2.3.4:80/x", ""), false},
        {"localhost:80/x", std::nullopt, false},
        {"ftp://h/", std::nullopt, false},
        {"/a b", std::nullopt, false},
        {"//", std::nullopt, false},
    };
    for (const auto& c : cases) {
        const auto web = web_url_reading(c.location, base);
        EXPECT_EQ(shown(web), shown(c.reading)) << c.location;
        const auto client = client_resolved_url(c.location, base);
        EXPECT_EQ(web && client && *web == client_url_reading(*client), c.alike) << c.location << ": " << client.value_or("<none>");
    }
    EXPECT_EQ(shown(web_url_reading("/x", "ftp://h/")), "<none>");
}

// The redirect rows show blocked ports refused; these show the ports beside them, and the ones an
// engine is usually on, left alone.
TEST(WebViewBlocksPort, HoldsForTheBadPortsAndPortZeroAlone) {
    struct port_case {
        unsigned port;
        bool blocked;
    };
    const port_case cases[] = {
        {0, true}, {1, true}, {2, false}, {79, true}, {80, false}, {443, false}, {5999, false}, {6000, true}, {6001, false},
        {6664, false}, {6665, true}, {6669, true}, {6670, false}, {8080, false}, {10079, false}, {10080, true}, {10081, false}, {65535, false},
    };
    for (const auto& c : cases) EXPECT_EQ(web_view_blocks_port(c.port), c.blocked) << c.port;
}

TEST(ReadAlike, HoldsOnlyWhereTheWebViewAndTheClientAgree) {
    const std::vector<std::string> alike = {
        "http://127.0.0.1:8080/coach/request", "HTTPS://Engine.Example/v1/coach/request", "http:/h/x", "http:///h/x",
        "http://127.1/", "http://0x7f.0.0.1/", "http://127.0.0.%31:80/", "http://[::1]:8080/", "http://[0:0::1]/",
        "http://u:p@h/", "http://a%40b:c%3Ad@h/", "http://a:b:c@h/", "http://h#@evil/", "http://h?@evil/x",
        "http://h/a/../b/./c", "http://h/{x}/\xC3\xA9?q=\"'", "http://h:0080/", "https://h:443/",
    };
    const std::vector<std::string> apart = {
        "http://127.0.0.1:1\\@127.0.0.1:2/ok", "http://h/a\\b", "http:\\\\h/", "http:h/x", "http://u@v@h/",
        "http://h/a/%2e%2e/b", "http://h/a/.%2E/b", "http://1.2.3.4./", "http://foo.1/", "http://0x100000000/",
        "http://[fe80::1%25eth0]/", "http://ex\xC3\xA9.com/", "http://h/ok\0evil"s, "http://h/a\tb", "http://h/a\nb",
        "http://h/a\rb", "http://h/\x01", "http://h/\x7f", " http://h/", "http://h/ ", "http://h/a b", "http://h:65536/",
        "http://u@/", "http://", "ftp://h/", "h:80/x",
    };
    for (const auto& address : alike) EXPECT_TRUE(read_alike(address)) << address << "\n" << shown(web_url_reading(address)) << "\n" << shown(client_url_reading(address));
    for (const auto& address : apart) EXPECT_FALSE(read_alike(address)) << address;
}

}  // namespace
}  // namespace quellmark
