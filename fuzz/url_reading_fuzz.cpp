// The two readings of an engine address: whatever the player types, the web view's reading is
// one the client could send (a host without forbidden bytes, escaped path and query, a port that
// fits), and the client sends only where both readings exist and agree.
#include <algorithm>

#include "fuzz_check.hpp"
#include "lib/url_reading.hpp"

using namespace quellmark;
using fuzz::require;

namespace {

bool printable_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string_view address = fuzz::as_text(data, size);
    const auto web = web_url_reading(address);
    if (web) {
        require(web->scheme == "http" || web->scheme == "https", "only http and https are read", address);
        require(!web->host.empty() && printable_ascii(web->host), "the host is plain ASCII", address);
        require(web->host.find_first_of("#%/?@\\^|") == std::string::npos, "the host holds no forbidden byte", address);
        require(web->port <= 65535, "the port fits", address);
        require(web->path.starts_with('/') && printable_ascii(web->path), "the path is absolute and escaped", address);
        require(web->query.empty() || printable_ascii(web->query), "the query is escaped", address);
    }
    if (read_alike(address)) {
        require(std::none_of(address.begin(), address.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; }),
                "an address read alike holds no control character or space", address);
        const auto client = client_url_reading(address);
        require(web && client && *web == *client, "an address read alike has one reading", address);
    }
    return 0;
}
