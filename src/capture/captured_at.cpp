/*
 * Splits an instant into its whole second and the nanoseconds past it, writes the date and time
 * digits with snprintf, then appends the fraction with its trailing zeros dropped and closes with
 * 'Z'.
 */
#include "capture/captured_at.hpp"

#include <cstdio>

namespace quellmark {

result<std::string> format_captured_at(std::chrono::sys_time<std::chrono::nanoseconds> instant) {
    // floor rounds toward earlier times, so the fraction is never negative: an instant 0.25 s
    // before 1970 becomes second -1 plus 750000000 ns.
    const auto second = std::chrono::floor<std::chrono::seconds>(instant);
    return format_captured_at(second, instant - second);
}

result<std::string> format_captured_at(std::chrono::sys_seconds second, std::chrono::nanoseconds fraction) {
    using namespace std::chrono;
    const auto day = floor<days>(second);
    const year_month_day date{day};
    const hh_mm_ss time{second - day};
    const int year = static_cast<int>(date.year());
    if (year < 0 || year > 9999) return fail("year " + std::to_string(year) + " lies outside 0 to 9999");

    char text[40];
    int length = std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", year,
                               static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                               static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                               static_cast<int>(time.seconds().count()));
    if (const auto nanoseconds = fraction.count(); nanoseconds != 0) {
        length += std::snprintf(text + length, sizeof text - length, ".%09lld", static_cast<long long>(nanoseconds));
        while (text[length - 1] == '0') --length;
    }
    return std::string(text, length) + 'Z';
}

}  // namespace quellmark
