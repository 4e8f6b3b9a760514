#include "lib/sorted_json_text.hpp"

#include <gtest/gtest.h>

#include <random>

#include "lib/json.hpp"

namespace quellmark {
namespace {

TEST(SortedJsonText, OrdersEveryObjectAndDropsTheSpaceBetweenTokens) {
    struct rewrite_case {
        std::string input;
        std::string expected;
    };
    const rewrite_case cases[] = {
        {" {\"b\" : 1,\n\t\"a\" : [ {\"z\":0, \"y\":{}} , [] ]}\r\n", R"({"a":[{"y":{},"z":0},[]],"b":1})"},
        {R"({"Z":2,"é":1,"a":3,"":0})", R"({"":0,"Z":2,"a":3,"é":1})"},
        {R"({"b":1,"a":2,"b":3})", R"({"a":2,"b":3})"},                     // the last of a repeated key
        {R"({"a":1,"a":{"x":[1]}})", R"({"a":{"x":[1]}})"},
        {R"({"\u0062":1,"a":2,"b":3})", R"({"a":2,"b":3})"},                // escapes compare as what they stand for
        {R"({"\u00e9":1,"\u00e8":2})", R"({"\u00e8":2,"\u00e9":1})"},
        {R"({"\ud83d\ude00":1,"\uffff":2})", R"({"\uffff":2,"\ud83d\ude00":1})"},  // U+FFFF sorts before U+1F600 in UTF-8
        {R"(["a\"b\\c\/\n", -0, 1.50E+3, 1e-400, 123456789012345678901234567890])",
         R"(["a\"b\\c\/\n",-0,1.50E+3,1e-400,123456789012345678901234567890])"},  // strings and numbers as they came
        {"\"caf\xC3\xA9\"", "\"caf\xC3\xA9\""},
        {"null", "null"},
        {" true ", "true"},
        {"[false,null]", "[false,null]"},
    };
    for (const auto& c : cases) {
        const auto text = sorted_json_text(c.input);
        ASSERT_TRUE(text) << c.input;
        EXPECT_EQ(*text, c.expected) << c.input;
    }
}

TEST(SortedJsonText, RefusesWhatIsNotOneStrictJsonDocument) {
    using namespace std::string_view_literals;
    const std::string_view refused[] = {
        "", " ", "{", "}", "[1,]", "[,1]", "{\"a\":1,}", "{\"a\" 1}", "{a:1}", "{'a':1}", "{} {}", "[1] x", "01", "1.", ".5", "+1",
        "-", "1e", "1e+", "0x10", "NaN", "Infinity", "tru", "nul", "True", "\"\\x\"", "\"\\u12\"", "\"\\u12G4\"", "\"\\ud800\"",
        "\"\\udc00\\ud800\"", "\"\\ud800\\u0041\"", "\"a\tb\"", "\"a\nb\"", "\"open", "\"\xFF\"", "\"\xC0\xAF\"", "\xEF\xBB\xBF{}",
        "/* no */ 1", "1e400", "-1.5e309", "[1e99999999999999999999]", "{}\0"sv, "{\"a\":1}\0junk"sv, "\0{}"sv, "[1]\0 "sv,
        "\xEF\xBB\xBF 1", "1 \xEF\xBB\xBF",
    };
    for (const std::string_view text : refused) EXPECT_FALSE(sorted_json_text(text)) << text;
    EXPECT_TRUE(sorted_json_text("1e-99999999999999999999"));  // too small to tell from zero: read as zero
    EXPECT_TRUE(sorted_json_text("1.7976931348623157e308"));
}

TEST(SortedJsonText, RefusesNestingPastTheLimitWithoutCrashing) {
    const auto nested = [](int depth, char open, char close) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += open == '{' ? "{\"k\":" : "[";
        text += "0";
        for (int i = 0; i < depth; ++i) text += close;
        return text;
    };
    EXPECT_TRUE(sorted_json_text(nested(max_json_nesting, '[', ']')));
    EXPECT_TRUE(sorted_json_text(nested(max_json_nesting, '{', '}')));
    EXPECT_FALSE(sorted_json_text(nested(max_json_nesting + 1, '[', ']')));
    EXPECT_FALSE(sorted_json_text(nested(max_json_nesting + 1, '{', '}')));
    EXPECT_FALSE(sorted_json_text(std::string(1'000'000, '[')));
}

// The Coach Engine's replies are read here too: one whole value, nested at most to the limit.
TEST(SortedJsonText, TakesOneWholeValueNestedAtMostTheLimit) {
    const std::string deepest = std::string(max_json_nesting, '[') + std::string(max_json_nesting, ']');
    const std::string too_deep = "[" + deepest + "]";
    const std::string brackets_in_strings = "[\"" + std::string(1000, '[') + "\\\"{\"]";
    struct parse_case {
        std::string text;
        bool accepted;
    };
    const parse_case cases[] = {
        {" {\"a\":[1,{\"b\":null}]}\n", true}, {"\"text\"", true}, {"42", true}, {"null", true},
        {deepest, true}, {brackets_in_strings, true},
        {"", false}, {"  ", false}, {"<html></html>", false}, {"{} {}", false}, {"[1,]", false},
        {too_deep, false}, {std::string(4'000'000, '[') + std::string(4'000'000, ']'), false},
    };
    for (const auto& c : cases) EXPECT_EQ(sorted_json_text(c.text).has_value(), c.accepted) << c.text.substr(0, 40);
    EXPECT_EQ(*sorted_json_text(brackets_in_strings), brackets_in_strings);
}

// The rewriter must accept exactly what the value reader accepts and keep every value: checked
// on a document with every kind of token, damaged at random in many ways.
TEST(SortedJsonText, AgreesWithTheValueReaderOnDamagedDocuments) {
    const std::string document = R"({
      "gameData": {"gameMode": "CLASSIC", "gameTime": 1753.0431, "mapNumber": 11},
      "events": {"Events": [{"EventID": 0, "EventName": "GameStart", "EventTime": 0.0563}, {"Stolen": "False", "Assisters": []}]},
      "allPlayers": [{"summonerName": "pee woo woo", "isBot": false, "level": 18, "scores": {"kills": 3, "deaths": -1}},
                     {"riotId": "Zyra#EUW", "items": [null, true, 1e3, -0.5E-2, "\u00e9\ud83d\ude00\"\\\/\b\f\n\r\t"]}],
      "b": 1, "a": 2, "b": 3, "": {}
    })";
    ASSERT_TRUE(sorted_json_text(document));
    const std::string alphabet = "{}[]\",:\\/u0123456789abcdefABCDEFtrulsn -+.eE\t\n\x01\xC3\xA9\xFF";
    std::mt19937 random(20240611);
    int checked = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string damaged = document;
        for (int edits = 1 + static_cast<int>(random() % 3); edits > 0 && !damaged.empty(); --edits) {
            const std::size_t at = random() % damaged.size();
            const char c = alphabet[random() % alphabet.size()];
            switch (random() % 3) {
                case 0: damaged[at] = c; break;
                case 1: damaged.insert(damaged.begin() + static_cast<std::ptrdiff_t>(at), c); break;
                default: damaged.erase(at, 1);
            }
        }
        const auto rewritten = sorted_json_text(damaged);
        const json read = json::parse(damaged, nullptr, /*allow_exceptions=*/false);
        ASSERT_EQ(rewritten.has_value(), !read.is_discarded()) << damaged;
        if (rewritten) {
            ASSERT_EQ(json::parse(*rewritten), read) << damaged;
            ++checked;
        }
    }
    EXPECT_GT(checked, 1000);  // enough damage stays valid for the values to be compared
}

}  // namespace
}  // namespace quellmark
