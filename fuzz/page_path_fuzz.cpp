// Resolving a request path against the page's files: always an entry of the table, and the
// same entry whatever query or fragment follows, with or without one trailing '/', and with
// the path's bytes written as percent escapes.
#include <array>
#include <string>

#include "fuzz_check.hpp"
#include "app/page_assets.hpp"

using namespace quellmark;
using fuzz::require;

namespace {

// Only the paths matter here; the files' bytes are never read.
constexpr std::array<page_asset, 7> entries{{
    {"/index.html", {}},
    {"/assets/app.js", {}},
    {"/about.html", {}},
    {"/docs/index.html", {}},
    {"/a b.txt", {}},
    {"/100%.txt", {}},
    {"/what?.txt", {}},
}};
constexpr page_asset_table table{entries};

std::string percent_escaped(std::string_view path) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        out += '%';
        out += digits[byte >> 4];
        out += digits[byte & 0xF];
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string_view request = fuzz::as_text(data, size);
    const page_asset* found = resolve_page_asset(table, request);
    require(found != nullptr, "the entry page answers when nothing else does");
    require(found >= entries.data() && found < entries.data() + entries.size(), "the answer is an entry of the table");

    const std::string path(request.substr(0, request.find_first_of("?#")));
    require(resolve_page_asset(table, path) == found, "query and fragment do not change the answer", request);
    if (!path.ends_with('/')) {
        require(resolve_page_asset(table, path + "/") == found, "one trailing '/' does not change the answer", path);
    }
    if (path.find('%') == std::string::npos) {
        // Escaping every byte but a trailing '/', which is cut before escapes are decoded.
        const bool slash = path.ends_with('/');
        const std::string escaped = percent_escaped(std::string_view(path).substr(0, path.size() - slash)) + (slash ? "/" : "");
        require(resolve_page_asset(table, escaped) == found, "escaped bytes read as the bytes themselves", path);
    }
    // Every entry is found by its own path, written plainly or escaped, whatever query follows.
    for (const page_asset& entry : entries) {
        // A '?' in a file's name can only be written escaped.
        if (entry.path.find('?') == std::string_view::npos) {
            const std::string suffix = "?" + std::string(request);
            require(resolve_page_asset(table, std::string(entry.path) + suffix) == &entry, "an entry answers its own path");
        }
        require(resolve_page_asset(table, percent_escaped(entry.path) + "#" + std::string(request)) == &entry,
                "an entry answers its escaped path");
    }
    return 0;
}
