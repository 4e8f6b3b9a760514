// Standard reason phrases of HTTP status codes, as the commands show them in error texts.
#pragma once

#include <optional>
#include <string_view>

namespace quellmark {

// The standard phrase of the code ("Not Found" for 404); nothing for a code without one
// (509, 599, 600...).
std::optional<std::string_view> standard_reason_phrase(long status);

}  // namespace quellmark
