#include "app/shell_bridge.hpp"
#include "lib/text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace quellmark {
namespace {

TEST(BridgeKey, IsFreshAndLongEnoughNotToGuess) {
    // 128 random bits as 32 hexadecimal digits: between two keys made one after the other, about
    // two places in 32 hold the same digit by chance; a counter or a clock shares nearly all of
    // them, and 16 or more happen by chance about once in 10^11 pairs.
    std::vector<std::string> keys(64);
    for (auto& key : keys) key = make_bridge_key();
    std::string digits_seen;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        ASSERT_EQ(keys[i].size(), 32u) << keys[i];
        ASSERT_EQ(keys[i].find_first_not_of("0123456789abcdef"), std::string::npos) << keys[i];
        digits_seen += keys[i];
        if (i == 0) continue;
        int shared = 0;
        for (std::size_t at = 0; at < 32; ++at) shared += keys[i][at] == keys[i - 1][at];
        ASSERT_LT(shared, 16) << keys[i - 1] << " then " << keys[i];
    }
    // Every digit turns up in 2048 random ones; a key written in decimal never shows a letter.
    for (char digit : std::string_view("0123456789abcdef"))
        EXPECT_NE(digits_seen.find(digit), std::string::npos) << digit;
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
                                    "not json"s, R"(["k123","get_desktop_status"])"s})
        EXPECT_FALSE(read_posted_call(text, key)) << text;
    // Arguments that are not an object arrive as an empty object.
    EXPECT_EQ(read_posted_call(R"({"key":"k123","cmd":"c","args":[1]})", key)->args, json::object());
}

// The page's JSON writer puts half of a surrogate pair into its text as an escape ("\ud83d") when
// a question holds half an emoji, and the reader refuses it. A message that has shown the run's
// key is the page's own: it gets one answer, a refusal saying why, and runs nothing.
TEST(PostedCall, AnswersAMessageWithTheRunsKeyThatCannotBeReadWithAReason) {
    using namespace std::string_literals;
    const std::string key = "k123";
    // '~' stands for the escape of a high surrogate, '^' for that of a low one.
    const auto halves = [](std::string text) {
        for (auto at = text.find_first_of("~^"); at != std::string::npos; at = text.find_first_of("~^", at))
            text.replace(at, 1, text[at] == '~' ? "\\ud83d" : "\\udc00");
        return text;
    };
    struct unreadable_case {
        std::string text;
        std::string name;  // as far as it was read
        std::string reason;
        posted_text read = posted_text::whole;
    };
    constexpr auto cut = posted_text::up_to_unpaired_surrogate;
    const std::string surrogate = "invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF";
    const unreadable_case cases[] = {
        {R"({"key":"k123","cmd":"send_coach_request","args":{"request":{"payload":{"question":"ward ~"}}}})", "send_coach_request", surrogate},
        {R"({"key":"k123","cmd":"send_coach_request","args":{"request":{"engineUrl":"^"}}})", "send_coach_request", "surrogate U+DC00..U+DFFF must follow"},
        {R"({"key":"k123","cmd":"get_demo_token","args":{}} trailing)", "get_demo_token", "expected end of input"},
        {R"({"key":"k123","args":{"x":"~"},"cmd":"get_demo_token"})", "", surrogate},
        {R"({"key":"k123"})", "", "the call names no command"},
        {R"({"key":"k123","cmd":7,"args":{}})", "", "the call names no command"},
        // JSON never holds a raw NUL byte, though the parser would stop reading at one: the text
        // breaks off there, whatever follows.
        {"{\"key\":\"k123\",\"cmd\":\"get_desktop_status\",\"args\":{}}\0"s, "get_desktop_status", "could not be read: a NUL byte at offset 51"},
        {"{\"key\":\"k123\",\"cmd\":\"get_demo_token\"}\0{\"key\":\"k123\",\"cmd\":\"get_desktop_status\"}"s, "get_demo_token", "a NUL byte at offset 37"},
        {"{\"key\":\"k123\",\"cmd\":\"get_desktop_\0status\"}"s, "", "a NUL byte at offset 33"},
        // A text read only up to an unpaired surrogate breaks off at its end, whole call or not;
        // the offset counts bytes of its UTF-8 form, as the NUL's does, and the first break counts.
        {R"({"key":"k123","cmd":"get_desktop_status","args":{}})", "get_desktop_status",
         "the call could not be read: an unpaired surrogate at offset 51", cut},
        {R"({"key":"k123","cmd":"get_desktop_status","args":{}})" + std::string(3072, ' '), "get_desktop_status",
         "an unpaired surrogate at offset 3123", cut},
        {R"({"key":"k123","cmd":"get_desktop_)", "", "an unpaired surrogate at offset 33", cut},
        {"{\"key\":\"k123\",\"cmd\":\"get_demo_token\",\"args\":{\"q\":\"\xC3\xA9 \xF0\x9F\x98\x80", "get_demo_token",
         "an unpaired surrogate at offset 57", cut},
        {"{\"key\":\"k123\",\"cmd\":\"get_desktop_status\"}\0junk"s, "get_desktop_status", "a NUL byte at offset 41", cut},
    };
    for (const auto& c : cases) {
        const auto call = read_posted_call(halves(c.text), key, c.read);
        ASSERT_TRUE(call) << c.text;
        EXPECT_EQ(call->name, c.name) << c.text;
        EXPECT_EQ(call->args, json::object()) << c.text;
        const auto refusal = shell_refusal(*call);
        ASSERT_TRUE(refusal) << c.text;
        EXPECT_NE(refusal->find(c.reason), std::string::npos) << *refusal;
        EXPECT_EQ(refusal->find("json.exception"), std::string::npos) << *refusal;
    }
    EXPECT_TRUE(shell_refusal(*read_posted_call(halves(cases[0].text), key))->starts_with("the call could not be read: parse error at line 1, column "));
    // Unless the key was read before the text broke off, the message is not known to be the
    // page's own and is dropped like any other without the key.
    for (const std::string& text : {R"({"cmd":"get_demo_token","args":{"x":"~"},"key":"k123"})"s, R"({"key":"other","cmd":"get_demo_token","args":{"x":"~"}})"s,
                                    R"({"key":"k12~","cmd":"get_demo_token"})"s, R"({"args":{"key":"k123","x":"~"}})"s,
                                    R"([{"key":"k123","cmd":"get_demo_token"},"~"])"s, R"({"key":"k123)"s, "\"k123\"\n\"~\""s,
                                    "{\"cmd\":\"get_demo_token\"\0,\"key\":\"k123\"}"s, "{\"key\":\"k12\0\",\"cmd\":\"get_demo_token\"}"s,
                                    "\0{\"key\":\"k123\",\"cmd\":\"get_demo_token\"}"s})
        EXPECT_FALSE(read_posted_call(halves(text), key)) << text;
    for (const std::string& text : {""s, R"({"cmd":"get_desktop_status")"s, R"({"key":"k12)"s,
                                    R"({"key":"other","cmd":"get_desktop_status","args":{}})"s})
        EXPECT_FALSE(read_posted_call(text, key, cut)) << text;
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
