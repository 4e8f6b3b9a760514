// The coach request argument read from any JSON the page may send: a record or a refusal in the
// reader's words, and a record that holds exactly what the argument said.
#include "coach/coach_request.hpp"
#include "fuzz_check.hpp"

using namespace quellmark;
using fuzz::require;

namespace {

bool is_reader_refusal(const std::string& text) {
    return text.starts_with("invalid type: ") || text.starts_with("missing field `") || text.starts_with("invalid length ");
}

// The field as the argument gave it, in either form.
const json* given(const json& value, std::size_t index, const char* key) {
    if (value.is_array()) return index < value.size() ? &value[index] : nullptr;
    const auto found = value.find(key);
    return found == value.end() ? nullptr : &*found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const auto value = fuzz::library_value(fuzz::as_text(data, size));
    if (!value) return 0;
    const auto request = deserialize_coach_request(*value);
    if (!request) {
        require(is_reader_refusal(request.error()), "a refusal is one of the reader's texts", request.error());
    } else {
        require(value->is_object() || (value->is_array() && value->size() == 3), "only a record or three elements are read");
        const json* url = given(*value, 0, "engineUrl");
        const json* token = given(*value, 1, "demoToken");
        const json* payload = given(*value, 2, "payload");
        require(url && url->is_string() && *url == request->engine_url, "the engine URL is the one given");
        require(payload && *payload == request->payload, "the payload is the one given");
        if (request->demo_token) {
            require(token && token->is_string() && *token == *request->demo_token, "the token is the one given");
        } else {
            require(!token || token->is_null(), "no token only when none or null was given");
        }
    }
    return 0;
}
