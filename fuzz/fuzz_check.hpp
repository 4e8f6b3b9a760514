// The one way a fuzz target reports a broken invariant: it names it and aborts, so libFuzzer
// keeps the input that broke it.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "lib/json.hpp"

namespace quellmark::fuzz {

inline void require(bool holds, const char* invariant, std::string_view detail = {}) {
    if (holds) return;
    std::fprintf(stderr, "broken invariant: %s\n%.*s\n", invariant, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

inline std::string_view as_text(const unsigned char* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// How deep arrays and objects nest in a value, counted apart from the reader's own guard.
inline std::size_t nesting(const nlohmann::json& value) {
    std::size_t deepest = 0;
    if (value.is_structured())
        for (const auto& item : value) deepest = std::max(deepest, nesting(item));
    return value.is_structured() ? deepest + 1 : 0;
}

// The value of a text as the JSON library reads it, but nothing for what the program's readers
// refuse before the library sees it: a NUL byte (the library stops reading there, though JSON
// never holds one raw) and nesting deeper than the writer may walk.
inline std::optional<nlohmann::json> library_value(std::string_view text) {
    if (text.find('\0') != std::string_view::npos || nests_deeper_than(text, max_json_nesting)) return std::nullopt;
    nlohmann::json value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

}  // namespace quellmark::fuzz
