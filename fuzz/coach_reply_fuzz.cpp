// The Coach Engine's reply as the page gets it: for a 2xx status the body as the strict reader
// writes it (keys sorted, the same value), for any other status "{status} {message}" with a
// message from the body or a standard text, and the one invalid-JSON text for a body that is not
// strict JSON (a byte-order mark, a NUL byte, trailing bytes, too deep), whatever the status.
#include "coach/coach_exchange.hpp"
#include "fuzz_check.hpp"
#include "lib/json.hpp"
#include "lib/reason_phrases.hpp"
#include "lib/sorted_json_text.hpp"

using namespace quellmark;
using fuzz::require;

namespace {

// The message an error status carries, read from the body alone: a string `message` wins; a
// `message` of any other kind stands for none, and `error` is then not looked at; else a string
// `error`; else the status's standard phrase, or the one text for a code without one.
std::string expected_message(const json& body, long status) {
    if (body.is_object()) {
        const auto message = body.find("message");
        const auto error = body.find("error");
        if (message != body.end()) {
            if (message->is_string()) return message->get<std::string>();
        } else if (error != body.end() && error->is_string()) {
            return error->get<std::string>();
        }
    }
    return std::string(standard_reason_phrase(status).value_or(coach_engine_error));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    if (size < 2) return 0;
    const long status = (data[0] << 8 | data[1]) % 1000;
    const std::string_view body = fuzz::as_text(data + 2, size - 2);
    const auto reply = coach_reply(status, body);

    // The library skips a byte-order mark; the strict reader does not.
    const auto value = body.starts_with("\xEF\xBB\xBF") ? std::nullopt : fuzz::library_value(body);
    if (!value) {
        require(!reply && reply.error() == std::string(coach_reply_invalid_json).append(body_decoding_error),
                "a body that is not strict JSON gets the invalid-JSON text", reply ? *reply : reply.error());
        return 0;
    }
    if (status >= 200 && status <= 299) {
        require(reply.has_value(), "a 2xx status with a JSON body is a value", reply ? "" : reply.error());
        require(*reply == sorted_json_text(body).value_or(""), "the value is the body as the strict reader writes it", *reply);
        require(json::parse(*reply, nullptr, false) == *value, "the value is the body's", *reply);
        return 0;
    }
    require(!reply, "any other status is an error", reply ? *reply : "");
    require(reply.error() == std::to_string(status) + " " + expected_message(*value, status),
            "the error is the status and the message the body names, else the standard text", reply.error());
    return 0;
}
