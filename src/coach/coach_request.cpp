// Reading the coach request argument in its object and array forms.
#include "coach/coach_request.hpp"

#include "lib/arguments.hpp"

namespace quellmark {
namespace {

constexpr std::string_view expected_record = "struct CoachRequest";
constexpr std::string_view expected_three_elements = "struct CoachRequest with 3 elements";
constexpr std::string_view expected_fewer_elements = "fewer elements in array";
constexpr std::string_view expected_string = "a string";

constexpr std::string_view engine_url_field = "engineUrl";
constexpr std::string_view demo_token_field = "demoToken";
constexpr std::string_view payload_field = "payload";

result<std::string> read_text(const json& value) {
    if (!value.is_string()) return fail(invalid_type(value, expected_string));
    return value.get<std::string>();
}

// Null means no token.
result<std::optional<std::string>> read_optional_text(const json& value) {
    if (value.is_null()) return std::optional<std::string>();
    auto text = read_text(value);
    if (!text) return fail(std::move(text).error());
    return std::optional<std::string>(std::move(*text));
}

// Elements in field order; stops at the first refusal, and a fourth element refuses the whole.
result<coach_request> deserialize_coach_request_sequence(const json& elements) {
    const std::size_t length = elements.size();
    coach_request request;
    if (length == 0) return fail(invalid_length(length, expected_three_elements));
    auto engine_url = read_text(elements[0]);
    if (!engine_url) return fail(std::move(engine_url).error());
    request.engine_url = std::move(*engine_url);
    if (length == 1) return fail(invalid_length(length, expected_three_elements));
    auto demo_token = read_optional_text(elements[1]);
    if (!demo_token) return fail(std::move(demo_token).error());
    request.demo_token = std::move(*demo_token);
    if (length == 2) return fail(invalid_length(length, expected_three_elements));
    request.payload = elements[2];
    if (length > 3) return fail(invalid_length(length, expected_fewer_elements));
    return request;
}

// The object form: members are examined in ascending key order, so of two faulty members the one
// whose key sorts first is reported, and a type refusal wins over a missing field.
result<coach_request> deserialize_coach_request_object(const json& object) {
    std::optional<std::string> engine_url;
    std::optional<std::string> demo_token;
    std::optional<json> payload;
    // The object is a map ordered by key: demoToken, engineUrl, payload, others anywhere between.
    for (auto member = object.begin(); member != object.end(); ++member) {
        const std::string& key = member.key();
        if (key == demo_token_field) {
            auto token = read_optional_text(*member);
            if (!token) return fail(std::move(token).error());
            demo_token = std::move(*token);
        } else if (key == engine_url_field) {
            auto url = read_text(*member);
            if (!url) return fail(std::move(url).error());
            engine_url = std::move(*url);
        } else if (key == payload_field) {
            payload = *member;
        }
    }
    if (!engine_url) return fail(missing_field(engine_url_field));
    if (!payload) return fail(missing_field(payload_field));
    return coach_request{std::move(*engine_url), std::move(demo_token), std::move(*payload)};
}

}  // namespace

result<coach_request> deserialize_coach_request(const json& value) {
    if (value.is_object()) return deserialize_coach_request_object(value);
    if (value.is_array()) return deserialize_coach_request_sequence(value);
    return fail(invalid_type(value, expected_record));
}

result<coach_request> read_request_argument(std::string_view command, const json& args) {
    return read_argument(args, command, coach_request_key, &deserialize_coach_request);
}

}  // namespace quellmark
