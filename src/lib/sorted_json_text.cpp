#include "lib/sorted_json_text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <vector>

#include "lib/json.hpp"
#include "lib/text.hpp"

namespace quellmark {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

struct member {
    std::string_view plain_key;  // the key as written, when written without escapes
    std::string decoded_key;     // the key decoded, when written with them
    bool escaped = false;
    std::size_t begin = 0, end = 0;  // "key":value as written, in the output

    // What orders members and tells repeats apart.
    std::string_view key() const { return escaped ? std::string_view(decoded_key) : plain_key; }
};

// Bytes that end a plain run inside a string: the quote, the backslash and control characters.
constexpr auto string_stops = [] {
    std::array<bool, 256> stops{};
    for (int c = 0; c < 0x20; ++c) stops[static_cast<std::size_t>(c)] = true;
    stops['"'] = stops['\\'] = true;
    return stops;
}();

// One pass over the text, writing as it reads. The input is known to be valid UTF-8, so only
// the grammar is checked here.
class rewriter {
  public:
    explicit rewriter(std::string_view text) : text_(text), members_(max_json_nesting + 1) { out_.reserve(text.size()); }

    std::optional<std::string> run() {
        skip_space();
        if (!value(0)) return std::nullopt;
        skip_space();
        if (at_ != text_.size()) return std::nullopt;
        return std::move(out_);
    }

  private:
    void skip_space() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) ++at_;
    }

    bool value(std::size_t depth) {
        if (at_ >= text_.size()) return false;
        switch (text_[at_]) {
            case '{': return object(depth + 1);
            case '[': return array(depth + 1);
            case '"': return string(nullptr);
            case 't': return literal("true");
            case 'f': return literal("false");
            case 'n': return literal("null");
            default: return number();
        }
    }

    bool literal(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) return false;
        out_.append(word);
        at_ += word.size();
        return true;
    }

    bool number() {
        const std::size_t begin = at_;
        if (at_ < text_.size() && text_[at_] == '-') ++at_;
        if (at_ >= text_.size()) return false;
        if (text_[at_] == '0') {
            ++at_;
        } else if (is_digit(text_[at_])) {
            while (at_ < text_.size() && is_digit(text_[at_])) ++at_;
        } else {
            return false;
        }
        if (at_ < text_.size() && text_[at_] == '.') {
            ++at_;
            if (at_ >= text_.size() || !is_digit(text_[at_])) return false;
            while (at_ < text_.size() && is_digit(text_[at_])) ++at_;
        }
        bool exponent = false;
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            exponent = true;
            ++at_;
            if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
            if (at_ >= text_.size() || !is_digit(text_[at_])) return false;
            while (at_ < text_.size() && is_digit(text_[at_])) ++at_;
        }
        const std::string_view written = text_.substr(begin, at_ - begin);
        // Only an exponent or some 300 digits can leave the range of a double.
        if ((exponent || written.size() > 300) && too_large(written)) return false;
        out_.append(written);
        return true;
    }

    // Beyond the largest double, as the value readers refuse it (a value too small to tell
    // from zero is read as zero and passes).
    static bool too_large(std::string_view number) {
        double value = 0;
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
        if (error != std::errc::result_out_of_range) return false;
        // Out of range either way: the position of the first significant digit tells which.
        std::size_t at = number.front() == '-' ? 1 : 0;
        long magnitude = 0;  // power of ten of the first significant digit, plus one
        bool before_point = true;
        bool significant = false;
        for (; at < number.size() && number[at] != 'e' && number[at] != 'E'; ++at) {
            if (number[at] == '.') {
                before_point = false;
            } else if (!significant && number[at] == '0') {
                if (!before_point) --magnitude;
            } else {
                significant = true;
                if (before_point) ++magnitude;
            }
        }
        long exponent = 0;
        if (at < number.size()) {
            const char* digits = number.data() + at + 1 + (number[at + 1] == '+');
            if (std::from_chars(digits, number.data() + number.size(), exponent).ec != std::errc{})
                return number[at + 1] != '-';  // an exponent past the range of long says it all
        }
        return magnitude + exponent > 0;
    }

    // Four hex digits after "\u" at `at`.
    std::optional<std::uint32_t> hex4(std::size_t at) const {
        if (at + 4 > text_.size()) return std::nullopt;
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const int digit = hex_digit_value(text_[at + i]);
            if (digit < 0) return std::nullopt;
            value = value << 4 | static_cast<std::uint32_t>(digit);
        }
        return value;
    }

    // Copies a string token as written; with `key`, also gives its content decoded.
    bool string(member* key) {
        std::string* decoded = nullptr;
        if (key) {
            key->decoded_key.clear();
            decoded = &key->decoded_key;
        }
        const std::size_t begin = at_++;
        std::size_t plain_from = at_;
        bool escaped = false;
        while (true) {
            while (at_ < text_.size() && !string_stops[static_cast<unsigned char>(text_[at_])]) ++at_;
            if (at_ >= text_.size()) return false;
            const char c = text_[at_];
            if (c == '"') break;
            if (c != '\\') return false;  // a control character
            if (decoded) decoded->append(text_.substr(plain_from, at_ - plain_from));
            escaped = true;
            if (++at_ >= text_.size()) return false;
            const char kind = text_[at_++];
            char single = 0;
            switch (kind) {
                case '"': single = '"'; break;
                case '\\': single = '\\'; break;
                case '/': single = '/'; break;
                case 'b': single = '\b'; break;
                case 'f': single = '\f'; break;
                case 'n': single = '\n'; break;
                case 'r': single = '\r'; break;
                case 't': single = '\t'; break;
                case 'u': {
                    auto unit = hex4(at_);
                    if (!unit) return false;
                    at_ += 4;
                    std::uint32_t cp = *unit;
                    if (cp >= 0xDC00 && cp <= 0xDFFF) return false;  // a low surrogate first
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (text_.substr(at_, 2) != "\\u") return false;
                        const auto low = hex4(at_ + 2);
                        if (!low || *low < 0xDC00 || *low > 0xDFFF) return false;
                        at_ += 6;
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
                    }
                    if (decoded) append_utf8(*decoded, cp);
                    break;
                }
                default: return false;
            }
            if (single && decoded) *decoded += single;
            plain_from = at_;
        }
        if (key) {
            key->escaped = escaped;
            if (escaped) {
                decoded->append(text_.substr(plain_from, at_ - plain_from));
            } else {
                key->plain_key = text_.substr(begin + 1, at_ - begin - 1);
            }
        }
        ++at_;
        out_.append(text_.substr(begin, at_ - begin));
        return true;
    }

    // Steps past an opening bracket; true when the container also closes at once, written whole.
    bool opens_empty(char open, char close) {
        ++at_;
        out_ += open;
        skip_space();
        if (at_ >= text_.size() || text_[at_] != close) return false;
        ++at_;
        out_ += close;
        return true;
    }

    enum class after_item { next, closed, broken };

    // After an item of a container: a ',' (written) before the next one, or its closing bracket.
    after_item separator(char close) {
        skip_space();
        if (at_ >= text_.size()) return after_item::broken;
        const char c = text_[at_++];
        if (c == close) return after_item::closed;
        if (c != ',') return after_item::broken;
        out_ += ',';
        return after_item::next;
    }

    bool array(std::size_t depth) {
        if (depth > static_cast<std::size_t>(max_json_nesting)) return false;
        if (opens_empty('[', ']')) return true;
        while (true) {
            skip_space();
            if (!value(depth)) return false;
            const after_item after = separator(']');
            if (after == after_item::broken) return false;
            if (after == after_item::closed) break;
        }
        out_ += ']';
        return true;
    }

    // Members are written as they come; an object whose keys are not already in ascending
    // order, or repeat, is then rewritten in place.
    bool object(std::size_t depth) {
        if (depth > static_cast<std::size_t>(max_json_nesting)) return false;
        const std::size_t start = out_.size();
        if (opens_empty('{', '}')) return true;
        // One list per depth, kept between objects so that its room is reused.
        std::vector<member>& members = members_[depth];
        members.clear();
        bool in_order = true;
        while (true) {
            skip_space();
            if (at_ >= text_.size() || text_[at_] != '"') return false;
            member& m = members.emplace_back();
            m.begin = out_.size();
            if (!string(&m)) return false;
            skip_space();
            if (at_ >= text_.size() || text_[at_++] != ':') return false;
            out_ += ':';
            skip_space();
            if (!value(depth)) return false;
            m.end = out_.size();
            if (members.size() > 1 && !(members[members.size() - 2].key() < m.key())) in_order = false;
            const after_item after = separator('}');
            if (after == after_item::broken) return false;
            if (after == after_item::closed) break;
        }
        if (!in_order) reorder(start, members);
        out_ += '}';
        return true;
    }

    // Rewrites the object written since `start` (its '{') with its members in ascending key order;
    // of repeated keys the last one stays.
    void reorder(std::size_t start, std::vector<member>& members) {
        std::stable_sort(members.begin(), members.end(), [](const member& a, const member& b) { return a.key() < b.key(); });
        std::string ordered = "{";
        ordered.reserve(out_.size() - start);
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (i + 1 < members.size() && members[i + 1].key() == members[i].key()) continue;
            if (ordered.size() > 1) ordered += ',';
            ordered.append(out_, members[i].begin, members[i].end - members[i].begin);
        }
        out_.replace(start, out_.size() - start, ordered);
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::string out_;
    std::vector<std::vector<member>> members_;  // by depth; never resized, so lists stay put
};

}  // namespace

std::optional<std::string> sorted_json_text(std::string_view text) {
    if (!is_valid_utf8(text)) return std::nullopt;
    return rewriter(text).run();
}

}  // namespace quellmark
