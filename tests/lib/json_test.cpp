#include "lib/json.hpp"

#include <gtest/gtest.h>

namespace quellmark {
namespace {

TEST(DescribeJsonValue, NamesEachKindTheWayTheReaderRefusesIt) {
    struct describe_case {
        std::string json_text;
        std::string expected;
    };
    const describe_case cases[] = {
        {"null", "null"},
        {"true", "boolean `true`"},
        {"false", "boolean `false`"},
        {"5", "integer `5`"},
        {"-1", "integer `-1`"},
        {"18446744073709551615", "integer `18446744073709551615`"},
        {"1.5", "floating point `1.5`"},
        {"320.0", "floating point `320.0`"},
        {"1e3", "floating point `1000.0`"},
        {"1e21", "floating point `1000000000000000000000.0`"},
        {"0.1", "floating point `0.1`"},
        {"18446744073709551616", "floating point `18446744073709552000.0`"},
        {R"("x")", R"(string "x")"},
        {R"("a\"b\\c\nd")", R"(string "a\"b\\c\nd")"},
        {"[1]", "sequence"},
        {"{}", "map"},
    };
    for (const auto& c : cases) EXPECT_EQ(describe_json_value(json::parse(c.json_text)), c.expected) << c.json_text;
}

TEST(ReaderMessages, FollowTheirTemplates) {
    EXPECT_EQ(invalid_type(json(7), "a string"), "invalid type: integer `7`, expected a string");
    EXPECT_EQ(missing_field("engineUrl"), "missing field `engineUrl`");
    EXPECT_EQ(invalid_length(4, "fewer elements in array"), "invalid length 4, expected fewer elements in array");
}

TEST(WriteJson, SortsKeysAtEveryDepthAndRefusesInvalidUtf8) {
    const json value = json::parse(R"({"userId":1,"question":"q","gameContext":{"b":1,"a":[{"z":0,"y":0}]}})");
    EXPECT_EQ(*write_json(value), R"({"gameContext":{"a":[{"y":0,"z":0}],"b":1},"question":"q","userId":1})");
    const auto refused = write_json(json(std::string("\xFF")));
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("UTF-8"), std::string::npos) << refused.error();
}

}  // namespace
}  // namespace quellmark
