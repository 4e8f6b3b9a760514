#include "lib/http_status.hpp"

#include <gtest/gtest.h>

namespace quellmark {
namespace {

TEST(StandardReasonPhrase, KnowsTheRegisteredCodesOnly) {
    EXPECT_EQ(standard_reason_phrase(404), "Not Found");
    EXPECT_EQ(standard_reason_phrase(100), "Continue");
    EXPECT_EQ(standard_reason_phrase(203), "Non Authoritative Information");
    EXPECT_EQ(standard_reason_phrase(226), "IM Used");
    EXPECT_EQ(standard_reason_phrase(418), "I'm a teapot");
    EXPECT_EQ(standard_reason_phrase(451), "Unavailable For Legal Reasons");
    EXPECT_EQ(standard_reason_phrase(511), "Network Authentication Required");
    for (const long code : {0L, 99L, 104L, 209L, 306L, 419L, 509L, 599L, 600L, -404L}) EXPECT_FALSE(standard_reason_phrase(code)) << code;
}

}  // namespace
}  // namespace quellmark
