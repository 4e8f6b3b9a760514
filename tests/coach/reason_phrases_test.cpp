// The standard reason phrases: exactly 62 codes have one.
#include "coach/reason_phrases.hpp"

#include <gtest/gtest.h>

namespace quellmark {
namespace {

TEST(StandardReasonPhrase, NamesExactlyTheSixtyTwoStandardCodes) {
    int named = 0;
    for (long status = 0; status < 1000; ++status) named += standard_reason_phrase(status).has_value();
    EXPECT_EQ(named, 62);
    const std::pair<long, std::string_view> spots[] = {
        {100, "Continue"}, {103, "Early Hints"}, {203, "Non Authoritative Information"}, {207, "Multi-Status"},
        {226, "IM Used"}, {308, "Permanent Redirect"}, {418, "I'm a teapot"}, {425, "Too Early"},
        {451, "Unavailable For Legal Reasons"}, {508, "Loop Detected"}, {511, "Network Authentication Required"},
    };
    for (const auto& [status, phrase] : spots) EXPECT_EQ(standard_reason_phrase(status), phrase) << status;
    for (const long status : {104L, 209L, 306L, 419L, 420L, 427L, 430L, 509L, 512L, 599L, 600L, -404L})
        EXPECT_FALSE(standard_reason_phrase(status)) << status;
}

}  // namespace
}  // namespace quellmark
