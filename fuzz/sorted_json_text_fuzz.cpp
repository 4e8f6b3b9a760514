// The sorted writer against the JSON library: a document the library reads is written so that
// it reads back as the same value with every object's keys ascending and none repeated; a
// document the library refuses is refused. The writer takes strict JSON only, so two texts the
// library reads are left to it: one with a byte-order mark before it, and one nested deeper
// than the limit. The library ends a text at a NUL byte; the writer must refuse such a text.
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "lib/json.hpp"
#include "lib/sorted_json_text.hpp"

using namespace quellmark;
using fuzz::nesting;
using fuzz::require;

namespace {

// Reads the writer's text and checks, object by object, that each key sorts after the one before.
struct key_order_checker : nlohmann::json_sax<json> {
    std::vector<std::string> last_key;  // per open object; empty before its first key
    std::vector<bool> has_key;
    bool in_order = true;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override {
        last_key.emplace_back();
        has_key.push_back(false);
        return true;
    }
    bool key(string_t& key) override {
        if (has_key.back() && !(last_key.back() < key)) in_order = false;
        last_key.back() = key;
        has_key.back() = true;
        return true;
    }
    bool end_object() override {
        last_key.pop_back();
        has_key.pop_back();
        return true;
    }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string_view text = fuzz::as_text(data, size);
    const auto written = sorted_json_text(text);
    // The library stops reading at a NUL byte, which JSON never holds raw: the writer refuses it.
    if (text.find('\0') != std::string_view::npos) {
        require(!written, "a text with a NUL byte is refused", text);
        return 0;
    }
    const json expected = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (expected.is_discarded()) {
        require(!written, "a document the library refuses is refused", text);
        return 0;
    }
    if (!written) {
        require(text.starts_with("\xEF\xBB\xBF") || nesting(expected) > static_cast<std::size_t>(max_json_nesting),
                "a document the library reads is written, but for a byte-order mark or deep nesting", text);
        return 0;
    }
    const json reread = json::parse(*written, nullptr, /*allow_exceptions=*/false);
    require(!reread.is_discarded(), "the written text is JSON", *written);
    require(reread == expected, "the written text holds the same value", *written);
    key_order_checker order;
    require(json::sax_parse(*written, &order) && order.in_order, "every object's keys ascend, none repeated", *written);
    require(sorted_json_text(*written) == written, "written text is written again unchanged", *written);
    return 0;
}
