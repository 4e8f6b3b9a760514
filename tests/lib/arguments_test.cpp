// Reading a command's arguments: the texts the page sees when one is missing or refused.
#include "lib/arguments.hpp"

#include <gtest/gtest.h>

namespace quellmark {
namespace {

TEST(FindArgument, NamesTheMissingKeyAndTheCommand) {
    const json args = json::parse(R"({"monitorIndex":2})");
    EXPECT_EQ(**find_argument(args, "capture_monitor_preview", "monitorIndex"), 2);
    const auto missing = find_argument(json::object(), "capture_monitor_preview", "monitorIndex");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(),
              "invalid args `monitorIndex` for command `capture_monitor_preview`: "
              "command capture_monitor_preview missing required key monitorIndex");
    EXPECT_EQ(invalid_args("request", "send_coach_request", "missing field `engineUrl`"),
              "invalid args `request` for command `send_coach_request`: missing field `engineUrl`");
}

}  // namespace
}  // namespace quellmark
