#include "lib/text.hpp"

#include <gtest/gtest.h>

namespace quellmark {
namespace {

TEST(Utf8, AcceptsWellFormedAndRefusesMalformedBytes) {
    EXPECT_TRUE(is_valid_utf8(""));
    EXPECT_TRUE(is_valid_utf8("plain ascii"));
    EXPECT_TRUE(is_valid_utf8("\xEF\xBB\xBF" "bom and \xE2\x82\xAC and \xF0\x9F\x98\x80"));
    EXPECT_FALSE(is_valid_utf8("\xFF"));
    EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));          // overlong '/'
    EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));      // surrogate
    EXPECT_FALSE(is_valid_utf8("\xF4\x90\x80\x80"));  // past U+10FFFF
    EXPECT_FALSE(is_valid_utf8("\xE2\x82"));          // cut short
}

TEST(Utf16Length, CountsOneUnitPerCharacterAndTwoBeyondTheBasicPlane) {
    using namespace std::string_literals;
    struct length_case {
        std::string text;
        std::size_t units;
    };
    const length_case cases[] = {
        {"", 0},
        {"plain ascii", 11},
        {"nul\0inside"s, 10},
        {"\xC3\xA9", 1},              // U+00E9
        {"\xE2\x82\xAC", 1},          // U+20AC
        {"\xEF\xBF\xBF", 1},          // U+FFFF, the last of one unit
        {"\xF0\x90\x80\x80", 2},      // U+10000, the first of two
        {"\xF4\x8F\xBF\xBF", 2},      // U+10FFFF
        {"a\xC3\xA9\xF0\x9F\x98\x80z", 5},
        {std::string(3072, ' ') + "\xF0\x9F\x98\x80", 3074},
    };
    for (const auto& c : cases) EXPECT_EQ(utf16_length(c.text), c.units) << c.text;
}

TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
    struct trim_case {
        std::string input;
        std::string expected;
    };
    const trim_case cases[] = {
        {"token\r\n", "token"},
        {" \t\v\f token \n", "token"},
        {"\xC2\x85\xC2\xA0token\xE3\x80\x80", "token"},                  // U+0085, U+00A0, U+3000
        {"\xE2\x80\x80\xE2\x80\x8Atok\xE2\x80\xA8\xE2\x80\xA9", "tok"},  // U+2000, U+200A, U+2028, U+2029
        {"\xE1\x9A\x80t\xE2\x80\xAF\xE2\x81\x9F", "t"},                  // U+1680, U+202F, U+205F
        {"line one\nline two\n", "line one\nline two"},
        {"\xEF\xBB\xBFtoken ", "\xEF\xBB\xBFtoken"},  // a byte-order mark is not white space
        {"\xE2\x80\x8Btoken", "\xE2\x80\x8Btoken"},   // nor is U+200B
        {" \n\t ", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace quellmark
