// The capture time stamp on fixed instants.
#include <gtest/gtest.h>

#include "capture/captured_at.hpp"

namespace quellmark {
namespace {

using namespace std::chrono;

// Adds the time of day and the fraction to midnight of the date, in UTC system time. The fraction
// defaults to zero for whole-second cases.
sys_time<nanoseconds> at(year_month_day date, hours h, minutes m, seconds s, nanoseconds fraction = {}) {
    return sys_days{date} + h + m + s + fraction;
}

TEST(captured_at, whole_second_has_no_fraction_and_twenty_characters) {
    // This is a leap day at its last second. With no fraction the text is the date (10
    // characters), T, the time (8) and Z, 20 characters in all.
    const auto text = format_captured_at(at(2024y / 2 / 29, 23h, 59min, 59s));
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "2024-02-29T23:59:59Z");
    EXPECT_EQ(text->size(), 20u);
    EXPECT_EQ(*format_captured_at(sys_time<nanoseconds>{}), "1970-01-01T00:00:00Z");
}

// The nine-digit nanosecond count loses only its trailing zeros. 120 ms is 120000000 ns, written
// .12, and 100 ns is 000000100, written .0000001.
TEST(captured_at, fraction_is_nanoseconds_without_trailing_zeros) {
    const struct {
        nanoseconds fraction;
        const char* expected;
    } cases[] = {
        {500ms, "2031-07-04T08:05:09.5Z"},
        {120ms, "2031-07-04T08:05:09.12Z"},
        {100ns, "2031-07-04T08:05:09.0000001Z"},
        {1234567ns * 100, "2031-07-04T08:05:09.1234567Z"},
        {123456789ns, "2031-07-04T08:05:09.123456789Z"},
        {1ns, "2031-07-04T08:05:09.000000001Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_captured_at(at(2031y / 7 / 4, 8h, 5min, 9s, c.fraction)).value(), c.expected);
    }
}

TEST(captured_at, instants_before_1970_count_their_fraction_forwards) {
    // 100 ms before the epoch falls in second 23:59:59 of the day before, 900 ms into it. So the
    // text shows .9 and never a negative fraction.
    EXPECT_EQ(format_captured_at(sys_time<nanoseconds>{} - 100ms).value(), "1969-12-31T23:59:59.9Z");
}

TEST(captured_at, years_outside_four_digits_are_refused) {
    EXPECT_EQ(format_captured_at(sys_days{9999y / 12 / 31} + 23h + 59min + 59s, 999999999ns).value(),
              "9999-12-31T23:59:59.999999999Z");
    EXPECT_EQ(format_captured_at(sys_days{0y / 1 / 1}, 0ns).value(), "0000-01-01T00:00:00Z");
    // Years 0 and 9999 are the edges that still format. One past each edge is refused, and the
    // message names the year.
    EXPECT_EQ(format_captured_at(sys_days{10000y / 1 / 1}, 0ns).error(), "year 10000 lies outside 0 to 9999");
    EXPECT_EQ(format_captured_at(sys_days{year{-1} / 12 / 31}, 0ns).error(), "year -1 lies outside 0 to 9999");
}

}  // namespace
}  // namespace quellmark
