// The parts of one coach request that need no network: the request address, the headers with the
// demo token, and what the engine's reply means for the page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/command_call.hpp"
#include "lib/http_client.hpp"
#include "lib/result.hpp"

namespace quellmark {

// The engine may think for a while; the page sets no limit of its own.
inline constexpr std::uint64_t coach_timeout_ms = 90'000;
inline constexpr std::string_view coach_request_path = "/coach/request";
inline constexpr std::string_view demo_token_header = "x-quellmark-demo-token";

inline constexpr std::string_view engine_url_required = "Coach Engine URL is required";
inline constexpr std::string_view demo_token_unsendable = "Demo token contains characters that cannot be sent as an HTTP header";
// Followed by the HTTP client's error and its causes.
inline constexpr std::string_view coach_request_failed = "coach request failed: ";
// Followed by the HTTP client's description of the body failure, without causes.
inline constexpr std::string_view coach_reply_invalid_json = "coach engine returned invalid JSON: ";
// The message of an error status without a message of its own or a standard reason phrase.
inline constexpr std::string_view coach_engine_error = "coach engine error";

// The engine URL trimmed of white space and of every trailing '/', followed by "/coach/request".
// Not parsed here: an address the HTTP client cannot use fails when it is sent. Fails with
// "Coach Engine URL is required" when nothing is left.
result<std::string> coach_request_address(std::string_view engine_url);

// content-type and accept "application/json", then the demo token trimmed of white space when
// something is left of it. Fails when the token holds a control byte other than tab.
result<http_headers> coach_request_headers(const std::optional<std::string>& demo_token);

// The reply for the page: the body as the reader of outside JSON gives it (sorted_json_text), for a
// 2xx status; otherwise "{status} {message}" with the reply's string `message`, else its string
// `error`, else the status's standard reason phrase, else "coach engine error". A body that reader
// refuses fails with "coach engine returned invalid JSON: error decoding response body" whatever
// the status.
command_result coach_reply(long status, std::string_view body);

}  // namespace quellmark
