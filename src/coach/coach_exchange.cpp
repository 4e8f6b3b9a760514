// Address, headers and reply rules of the coach request.
#include "coach/coach_exchange.hpp"

#include <algorithm>

#include "lib/reason_phrases.hpp"
#include "lib/http_client.hpp"
#include "lib/json.hpp"
#include "lib/sorted_json_text.hpp"
#include "lib/text.hpp"

namespace quellmark {
namespace {

// Tab is the only control byte a header value may hold; DEL is refused as well.
bool holds_control_byte(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\t') || byte == 0x7F;
    });
}

// The message of an error status: a string `message`, or only when there is no `message` at all,
// a string `error`.
std::string error_status_message(const json& reply, long status) {
    if (reply.is_object()) {
        auto chosen = reply.find("message");
        if (chosen == reply.end()) chosen = reply.find("error");
        if (chosen != reply.end() && chosen->is_string()) return chosen->get<std::string>();
    }
    return std::string(standard_reason_phrase(status).value_or(coach_engine_error));
}

}  // namespace

result<std::string> coach_request_address(std::string_view engine_url) {
    std::string_view base = trim_white_space(engine_url);
    // Only slashes go here: white space that they uncover stays.
    while (base.ends_with('/')) base.remove_suffix(1);
    if (base.empty()) return fail(std::string(engine_url_required));
    return std::string(base).append(coach_request_path);
}

result<http_headers> coach_request_headers(const std::optional<std::string>& demo_token) {
    http_headers headers{{"content-type", std::string(json_media_type)}, {"accept", std::string(json_media_type)}};
    if (!demo_token) return headers;
    const std::string_view token = trim_white_space(*demo_token);
    if (token.empty()) return headers;
    if (holds_control_byte(token)) return fail(std::string(demo_token_unsendable));
    headers.emplace_back(demo_token_header, token);
    return headers;
}

command_result coach_reply(long status, std::string_view body) {
    // Read before the status is looked at, and as strictly as the League documents: an error page
    // that is not JSON, or a reply with anything but white space after its value, is reported as such.
    auto reply = sorted_json_text(body);
    if (!reply) return fail(std::string(coach_reply_invalid_json).append(body_decoding_error));
    if (status >= 200 && status <= 299) return std::move(*reply);
    // The text is strict JSON by now; only its members are wanted.
    const json value = json::parse(*reply, nullptr, /*allow_exceptions=*/false);
    return fail(std::to_string(status) + " " + error_status_message(value, status));
}

}  // namespace quellmark
