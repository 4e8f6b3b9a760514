// The one way a fuzz target reports a broken invariant: it names it and aborts, so libFuzzer
// keeps the input that broke it.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

}  // namespace quellmark::fuzz
