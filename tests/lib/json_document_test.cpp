#include "lib/json.hpp"

#include <gtest/gtest.h>

namespace quellmark {
namespace {

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(ParseJsonDocument, ReadsStrictJsonAndKeepsTheLastOfRepeatedKeys) {
    EXPECT_EQ(parse_json_document(" {\"b\":1,\"a\":[true,null],\"b\":2}\n")->dump(), R"({"a":[true,null],"b":2})");
    EXPECT_EQ(parse_json_document("\"x\"")->dump(), "\"x\"");
    for (const char* text : {"", " ", "{", "{} {}", "[1,]", "{'a':1}", "// no\n1", "\"\xFF\"", "NaN"})
        EXPECT_FALSE(parse_json_document(text)) << text;
}

TEST(ParseJsonDocument, RefusesNestingPastTheLimitWithoutCrashing) {
    EXPECT_TRUE(parse_json_document(nested(json_nesting_limit)));
    EXPECT_FALSE(parse_json_document(nested(json_nesting_limit + 1)));
    EXPECT_FALSE(parse_json_document(nested(1'000'000)));
    // Brackets inside strings, escaped quotes included, do not count.
    const std::string in_string = "[\"\\\"" + std::string(1000, '[') + "\"]";
    EXPECT_TRUE(parse_json_document(in_string));
}

}  // namespace
}  // namespace quellmark
