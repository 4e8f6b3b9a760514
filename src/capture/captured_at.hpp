// The capture time stamp: RFC 3339 in UTC with the fraction of the second trimmed.
#pragma once

#include <chrono>
#include <string>

#include "lib/result.hpp"

namespace quellmark {

// "2024-05-01T12:34:56Z" for a whole second, else "2024-05-01T12:34:56.1234567Z": the
// nanoseconds as nine digits, trailing zeros removed. Fails for a year outside 0 to 9999,
// which the form has no room for.
result<std::string> format_captured_at(std::chrono::sys_time<std::chrono::nanoseconds> instant);

// The same for an instant given as its second and the nanoseconds past it (0 to 999999999),
// which reaches years that a count of nanoseconds cannot.
result<std::string> format_captured_at(std::chrono::sys_seconds second, std::chrono::nanoseconds fraction);

}  // namespace quellmark
