// The two readings of an engine address and of a redirect's Location: whatever the player types
// or a server answers, the web view's reading is one the client could send (a host without
// forbidden bytes, escaped path and query, a port that fits), the client sends only where both
// readings exist and agree, and follows a Location only where both resolve it to one address.
#include <algorithm>
#include <array>

#include "fuzz_check.hpp"
#include "lib/url_reading.hpp"

using namespace quellmark;
using fuzz::require;

namespace {

bool printable_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

bool has_control_or_space(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; });
}

void require_sendable(const url_reading& reading, std::string_view input) {
    require(reading.scheme == "http" || reading.scheme == "https", "only http and https are read", input);
    require(!reading.host.empty() && printable_ascii(reading.host), "the host is plain ASCII", input);
    require(reading.host.find_first_of("#%/?@\\^|") == std::string::npos, "the host holds no forbidden byte", input);
    require(reading.port <= 65535, "the port fits", input);
    require(reading.path.starts_with('/') && printable_ascii(reading.path), "the path is absolute and escaped", input);
    require(reading.query.empty() || printable_ascii(reading.query), "the query is escaped", input);
}

// A redirect from `base` to `location`, both ways: the web view's resolution is sendable, keeps
// the base where the Location names neither path nor query, is the Location's own reading where
// it names another scheme, and where libcurl resolves it alike that address is read alike.
void check_location(std::string_view location, std::string_view base, std::string_view input) {
    const auto web = web_url_reading(location, base);
    if (!web) return;
    require_sendable(*web, input);
    if (location.empty() || location.starts_with('#'))
        require(web == web_url_reading(base), "a Location without path or query leads to the base itself", input);
    const auto own = web_url_reading(location);
    if (own && own->scheme != web_url_reading(base)->scheme) require(web == own, "a Location of another scheme is read on its own", input);
    const auto target = client_resolved_url(location, base);
    if (target && client_url_reading(*target) == web)
        require(read_alike(*target), "a Location resolved alike leads to an address read alike", input);
}

constexpr std::array<std::string_view, 2> bases = {"http://127.0.0.1:8080/e/coach/request", "https://u:p@engine.example/v1/coach/request?q=1"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string_view address = fuzz::as_text(data, size);
    const auto web = web_url_reading(address);
    if (web) require_sendable(*web, address);
    if (read_alike(address)) {
        require(!has_control_or_space(address), "an address read alike holds no control character or space", address);
        const auto client = client_url_reading(address);
        require(web && client && *web == *client, "an address read alike has one reading", address);
    }

    // The input as a Location from the engine's addresses, and, when it holds a line feed, the
    // rest of it as a Location from its first line.
    for (const auto base : bases) check_location(address, base, address);
    if (const auto line_end = address.find('\n'); line_end != std::string_view::npos)
        check_location(address.substr(line_end + 1), address.substr(0, line_end), address);
    return 0;
}
