// Reading the coach request argument: every refusal as the page receives it, and the forms that
// are accepted.
#include "coach/coach_request.hpp"

#include <gtest/gtest.h>

#include "dispatch.hpp"
#include "loopback_server.hpp"

namespace quellmark {
namespace {

using testing::always;
using testing::dispatch;
using testing::loopback_server;

constexpr std::string_view refusal_prefix = "invalid args `request` for command `send_coach_request`: ";

// Each argument object is refused with the message after the shell's prefix, and nothing reaches
// the engine even where the engine URL is a working one.
TEST(CoachRequestArgument, IsRefusedWithTheReadersMessageAndNothingIsSent) {
    loopback_server engine(always({.body = "{}"}));
    const json url = engine.base_url();
    struct refusal_case {
        json args;
        std::string message;
    };
    const refusal_case cases[] = {
        {json::object(), "command send_coach_request missing required key request"},
        {{{"Request", {{"engineUrl", url}, {"payload", 1}}}}, "command send_coach_request missing required key request"},
        {{{"request", nullptr}}, "invalid type: null, expected struct CoachRequest"},
        {{{"request", true}}, "invalid type: boolean `true`, expected struct CoachRequest"},
        {{{"request", -5}}, "invalid type: integer `-5`, expected struct CoachRequest"},
        {{{"request", 1.5}}, "invalid type: floating point `1.5`, expected struct CoachRequest"},
        {{{"request", "http://x/\"q\"\n"}}, R"(invalid type: string "http://x/\"q\"\n", expected struct CoachRequest)"},
        {{{"request", json::object()}}, "missing field `engineUrl`"},
        {{{"request", {{"payload", 1}}}}, "missing field `engineUrl`"},
        {{{"request", {{"EngineUrl", url}, {"payload", 1}}}}, "missing field `engineUrl`"},
        {{{"request", {{"engine_url", url}, {"payload", 1}}}}, "missing field `engineUrl`"},
        {{{"request", {{"engineUrl", url}}}}, "missing field `payload`"},
        {{{"request", {{"engineUrl", url}, {"demoToken", "tok"}, {"Payload", 1}}}}, "missing field `payload`"},
        {{{"request", {{"engineUrl", 8080}}}}, "invalid type: integer `8080`, expected a string"},
        {{{"request", {{"engineUrl", nullptr}, {"payload", 1}}}}, "invalid type: null, expected a string"},
        {{{"request", {{"engineUrl", json::array({url})}, {"payload", 1}}}}, "invalid type: sequence, expected a string"},
        {{{"request", {{"engineUrl", url}, {"demoToken", false}, {"payload", 1}}}}, "invalid type: boolean `false`, expected a string"},
        {{{"request", {{"engineUrl", url}, {"demoToken", {{"t", 1}}}, {"payload", 1}}}}, "invalid type: map, expected a string"},
        {{{"request", {{"demoToken", 7}, {"engineUrl", 8}, {"payload", 1}}}}, "invalid type: integer `7`, expected a string"},
        {{{"request", {{"demoToken", 0.25}}}}, "invalid type: floating point `0.25`, expected a string"},
        {{{"request", json::array()}}, "invalid length 0, expected struct CoachRequest with 3 elements"},
        {{{"request", json::array({url})}}, "invalid length 1, expected struct CoachRequest with 3 elements"},
        {{{"request", json::array({url, nullptr})}}, "invalid length 2, expected struct CoachRequest with 3 elements"},
        {{{"request", json::array({url, "tok", json::object(), 4})}}, "invalid length 4, expected fewer elements in array"},
        {{{"request", json::array({url, nullptr, nullptr, nullptr, nullptr})}}, "invalid length 5, expected fewer elements in array"},
        {{{"request", json::array({5})}}, "invalid type: integer `5`, expected a string"},
        {{{"request", json::array({nullptr, nullptr, 1})}}, "invalid type: null, expected a string"},
        {{{"request", json::array({url, 3, json::object(), 4})}}, "invalid type: integer `3`, expected a string"},
    };
    runtime workers(2);
    command_host host{workers, {}};
    for (const auto& c : cases) {
        const auto reply = dispatch(host, "send_coach_request", c.args);
        ASSERT_FALSE(reply) << c.args.dump();
        EXPECT_EQ(reply.error(), std::string(refusal_prefix) + c.message) << c.args.dump();
    }
    EXPECT_EQ(engine.connections(), 0);
}

TEST(CoachRequestArgument, AcceptsTheObjectFormWithOptionalTokenAndAnyPayload) {
    struct accepted_case {
        json value;
        std::optional<std::string> demo_token;
        json payload;
    };
    const accepted_case cases[] = {
        {{{"engineUrl", "http://e"}, {"demoToken", ""}, {"payload", json::object()}}, "", json::object()},
        {{{"engineUrl", "http://e"}, {"demoToken", nullptr}, {"payload", 1}}, std::nullopt, 1},
        {{{"engineUrl", "http://e"}, {"payload", nullptr}}, std::nullopt, nullptr},
        {{{"userId", 5}, {"engineUrl", "http://e"}, {"payload", "text"}, {"zzz", json::array({1})}}, std::nullopt, "text"},
        {json::array({"http://e", nullptr, {{"q", 1}}}), std::nullopt, {{"q", 1}}},
        {json::array({"http://e", " tok ", json::array({3, 1})}), " tok ", json::array({3, 1})},
    };
    for (const auto& c : cases) {
        const auto request = deserialize_coach_request(c.value);
        ASSERT_TRUE(request) << c.value.dump() << ": " << request.error();
        EXPECT_EQ(request->engine_url, "http://e");
        EXPECT_EQ(request->demo_token, c.demo_token) << c.value.dump();
        EXPECT_EQ(request->payload, c.payload) << c.value.dump();
    }
}

TEST(CoachRequestArgument, CopiesThePayloadOutOfTheArguments) {
    json args = {{"request", {{"engineUrl", "http://e"}, {"payload", {{"question", "q"}}}}}};
    const auto request = read_request_argument("send_coach_request", args);
    ASSERT_TRUE(request) << request.error();
    args["request"]["payload"]["question"] = "changed";
    EXPECT_EQ(request->payload["question"], "q");
}

}  // namespace
}  // namespace quellmark
