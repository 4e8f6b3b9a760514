// The standard reason phrases of HTTP status codes, for engine errors that name no message.
#pragma once

#include <optional>
#include <string_view>

namespace quellmark {

// "Not Found" for 404; nothing for a code without a standard phrase (509, 599, 600, …).
std::optional<std::string_view> standard_reason_phrase(long status);

}  // namespace quellmark
