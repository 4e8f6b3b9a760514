// The page's files as the executable carries them (Brotli-compressed), and how the shell
// answers a request for one.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "lib/result.hpp"

namespace quellmark {

struct page_asset {
    std::string_view path;                 // "/index.html", "/assets/…"
    std::span<const unsigned char> brotli;  // the file's bytes, compressed
};

// Read-only for the whole run; generated at build time from the page build's output.
struct page_asset_table {
    std::span<const page_asset> entries;
    const page_asset* find(std::string_view path) const;  // exact, byte for byte
};

// The table compiled into the program (generated source).
page_asset_table embedded_page_assets();

// The entry that answers a request path: query, fragment and one trailing '/' cut, percent
// escapes decoded, then the path, path + ".html", path + "/index.html" and "/index.html" tried
// in that order. Nothing when the table lacks even the entry page.
const page_asset* resolve_page_asset(const page_asset_table& table, std::string_view request_path);

struct page_file {
    std::string bytes;
    std::string content_type;
};

// Decompresses the entry in full (nothing is cached) and names its content type.
result<page_file> load_page_file(const page_asset& asset);

// The content type for a path and its first bytes.
std::string content_type_for(std::string_view path, std::string_view content);

}  // namespace quellmark
