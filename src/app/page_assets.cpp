/*
 * Turns a request path from the window shell into one of the compiled-in, Brotli-compressed page
 * files, served decompressed with a content type. Resolution normalises the path and tries a fixed
 * list of keys against the table, ending with the entry page, so any unknown path gets index.html.
 * Loading decompresses the chosen entry and names its type from the path's extension or, failing
 * that, from its first bytes.
 */
#include "app/page_assets.hpp"

#include <algorithm>
#include <array>

#include "lib/brotli.hpp"
#include "lib/text.hpp"

namespace quellmark {
namespace {

// Collapses any run of leading slashes to one and adds one when none is there: "//a" and "a" both
// give "/a", and an empty or all-slash path gives "/".
std::string with_one_leading_slash(std::string path) {
    const auto first = path.find_first_not_of('/');
    return "/" + (first == std::string::npos ? std::string() : path.substr(first));
}

}  // namespace

const page_asset* page_asset_table::find(std::string_view path) const {
    // Compares exact bytes in table order, so among duplicate paths the first entry wins.
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const page_asset& a) { return a.path == path; });
    return found == entries.end() ? nullptr : &*found;
}

const page_asset* resolve_page_asset(const page_asset_table& table, std::string_view request_path) {
    // Example: "/docs/?tab=2" is cut to "/docs/", then to "/docs", and tried as "/docs",
    // "/docs.html", "/docs/index.html", then "/index.html". The cut comes before decoding, so an
    // escaped "%3F" stays part of the path.
    std::string_view path = request_path.substr(0, request_path.find_first_of("?#"));
    if (path.ends_with('/')) path.remove_suffix(1);
    std::string decoded = percent_decode(path);
    // The root request "/" becomes empty once its slash is cut, and so maps straight to the entry
    // page.
    if (decoded.empty()) decoded = "index.html";
    const std::string key = with_one_leading_slash(decoded);
    for (const std::string& candidate : {key, key + ".html", key + "/index.html", std::string("/index.html")}) {
        if (const page_asset* found = table.find(candidate)) return found;
    }
    return nullptr;
}

result<page_file> load_page_file(const page_asset& asset) {
    auto bytes = brotli_decompress(asset.brotli);
    if (!bytes) return fail("cannot decompress page asset " + std::string(asset.path) + ": " + bytes.error());
    std::string type = content_type_for(asset.path, *bytes);
    return page_file{std::move(*bytes), std::move(type)};
}

std::string content_type_for(std::string_view path, std::string_view content) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> by_extension{{
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".json", "application/json"},
        {".ico", "image/vnd.microsoft.icon"},
        {".woff2", "font/woff2"},
        {".txt", "text/plain"},
    }};
    // Extensions match case-sensitively and take precedence over the content; an unlisted or
    // upper-case extension falls through to sniffing the bytes.
    for (const auto& [extension, type] : by_extension) {
        if (path.ends_with(extension)) return std::string(type);
    }
    if (content.starts_with("\x89PNG\r\n\x1a\n")) return "image/png";
    if (content.starts_with("<!doctype html") || content.starts_with("<!DOCTYPE html") || content.starts_with("<html"))
        return "text/html";
    return "application/octet-stream";
}

}  // namespace quellmark
