#include "app/shell_bridge.hpp"
#include "lib/text.hpp"

#include <gtest/gtest.h>

namespace quellmark {
namespace {

TEST(BridgeKey, IsFreshAndLongEnoughNotToGuess) {
    const std::string first = make_bridge_key(), second = make_bridge_key();
    EXPECT_EQ(first.size(), 32u);
    EXPECT_NE(first, second);
}

TEST(PostedCall, IsTakenOnlyWithTheRunsKey) {
    const std::string key = "k123";
    const auto call = read_posted_call(R"({"key":"k123","cmd":"get_desktop_status","args":{"x":1}})", key);
    ASSERT_TRUE(call);
    EXPECT_EQ(call->name, "get_desktop_status");
    EXPECT_EQ(call->args, json::parse(R"({"x":1})"));
    // Calls from elsewhere are dropped: wrong or missing key, not a call at all.
    using namespace std::string_literals;
    for (const std::string& text : {R"({"key":"other","cmd":"get_desktop_status"})"s, R"({"cmd":"get_desktop_status"})"s,
                                    R"({"key":"k123"})"s, "not json"s, R"(["k123","get_desktop_status"])"s,
                                    // JSON never holds a raw NUL byte, though the parser stops reading at one.
                                    "{\"key\":\"k123\",\"cmd\":\"get_desktop_status\"}\0{\""s})
        EXPECT_FALSE(read_posted_call(text, key)) << text;
    // Arguments that are not an object arrive as an empty object.
    EXPECT_EQ(read_posted_call(R"({"key":"k123","cmd":"c","args":[1]})", key)->args, json::object());
}

TEST(ShellRefusal, RefusesEveryPluginCommandAndPassesTheProgramsOwn) {
    const auto refusal = [](const char* name) { return shell_refusal(posted_call{name, json::object()}); };
    EXPECT_TRUE(refusal("plugin:window|set_title"));
    EXPECT_FALSE(refusal("get_desktop_status"));
    EXPECT_FALSE(refusal("no_such_command"));
    EXPECT_EQ(command_not_found("Get_desktop_status"), "Command Get_desktop_status not found");
}

TEST(ShellRefusal, RefusesArgumentsNestedDeeperThanTheWriterMayWalk) {
    // The page's coach payload is written out again on a worker; a few megabytes of "[" would
    // otherwise overflow that thread's stack.
    const auto nested = [](int depth) {
        return R"({"key":"k","cmd":"send_coach_request","args":{"request":)" + std::string(depth, '[') +
               std::string(depth, ']') + "}}";
    };
    const auto fine = read_posted_call(nested(max_json_nesting - 1), "k");
    ASSERT_TRUE(fine);
    EXPECT_FALSE(shell_refusal(*fine));
    EXPECT_EQ(fine->args["request"].size(), 1u);

    const auto deep = read_posted_call(nested(200000), "k");
    ASSERT_TRUE(deep);
    EXPECT_EQ(shell_refusal(*deep), "arguments of command send_coach_request nest deeper than 128 levels");
    EXPECT_EQ(deep->args, json::object());
}

TEST(ReplyEnvelope, CarriesTheReplyOrTheErrorText) {
    EXPECT_EQ(reply_envelope(command_result(std::string(R"({"a":1})"))), R"({"ok":true,"value":{"a":1}})");
    EXPECT_EQ(json::parse(reply_envelope(fail("coach request failed: \"x\"\n"))),
              json::parse(R"({"ok":false,"error":"coach request failed: \"x\"\n"})"));
}

TEST(ReplyEnvelope, IsValidUtf8WhenTheErrorTextIsNot) {
    // Error texts may carry bytes from the network; the page can only be handed UTF-8.
    const std::string envelope = reply_envelope(fail("engine said: \xff\xfe bad \xc3("));
    EXPECT_TRUE(is_valid_utf8(envelope)) << envelope;
    EXPECT_EQ(json::parse(envelope)["error"], "engine said: \uFFFD\uFFFD bad \uFFFD(");
}

}  // namespace
}  // namespace quellmark
