// The one argument of send_coach_request: the engine's base URL, the demo token and the payload,
// read from the page's JSON argument with the reader's refusal texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lib/json.hpp"
#include "lib/result.hpp"

namespace quellmark {

struct coach_request {
    std::string engine_url;                 // as the page sent it; checked when the request is made
    std::optional<std::string> demo_token;  // absent or null: no token; "" is a present, empty token
    json payload;                           // any value, null included; objects keep their keys sorted
};

// The argument key under which the page passes the request.
inline constexpr std::string_view coach_request_key = "request";

// Reads the argument "request" of the call's arguments; fails with the shell's text
// "invalid args `request` for command `{command}`: {message}".
result<coach_request> read_request_argument(std::string_view command, const json& args);

// An object or a three-element array [engineUrl, demoToken, payload]; fails with the reader's
// message ("invalid type: …", "missing field …", "invalid length …").
result<coach_request> deserialize_coach_request(const json& value);

}  // namespace quellmark
