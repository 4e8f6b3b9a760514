#include "lib/text.hpp"

#include <gtest/gtest.h>

namespace quellmark {
namespace {

TEST(FillPlaceholders, ReplacesEachPlaceholderInTurnAndNothingInsideValues) {
    EXPECT_EQ(fill_placeholders("Live details: {}. Champ-select details: {}", {"a; b", "c"}), "Live details: a; b. Champ-select details: c");
    EXPECT_EQ(fill_placeholders("x {} y", {"{}"}), "x {} y");
    EXPECT_EQ(fill_placeholders("{}{}", {"1", "2"}), "12");
    EXPECT_EQ(fill_placeholders("no placeholder", {"unused"}), "no placeholder");
    EXPECT_EQ(fill_placeholders("{} and {}", {"one"}), "one and {}");
}

}  // namespace
}  // namespace quellmark
