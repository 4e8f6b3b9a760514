// send_coach_request against a Coach Engine stand-in on the loopback address: what the engine
// receives, how each kind of reply reaches the page, and every way the exchange can fail.
#include "coach/coach_exchange.hpp"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <atomic>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "coach/coach_commands.hpp"
#include "dispatch.hpp"
#include "loopback_server.hpp"
#include "scoped_environment.hpp"

namespace quellmark {
namespace {

using testing::always;
using testing::dispatch;
using testing::every_proxy_variable;
using testing::loopback_server;
using testing::received_request;
using testing::scoped_environment;
using testing::scripted_response;

// A runtime and dispatcher whose coach requests give up after `timeout_ms`.
struct coach_host {
    explicit coach_host(std::optional<std::uint64_t> timeout_ms = std::nullopt, unsigned worker_count = 2)
        : workers(worker_count), host{workers, services{.coach_timeout_ms_override = timeout_ms}} {}

    command_result send(json request) { return dispatch(host, "send_coach_request", {{"request", std::move(request)}}); }

    runtime workers;
    command_host host;
};

json request_to(const std::string& engine_url, json demo_token, json payload = json::object()) {
    return {{"engineUrl", engine_url}, {"demoToken", std::move(demo_token)}, {"payload", std::move(payload)}};
}

// Runs its action when the scope ends, however it ends.
struct at_scope_end {
    std::function<void()> action;
    ~at_scope_end() { action(); }
};

std::string error_of(const command_result& reply) { return reply ? "<reply " + *reply + ">" : reply.error(); }

TEST(SendCoachRequest, PostsTheSortedPayloadWithTheHeadersInOrder) {
    loopback_server engine(always({.body = R"({"answer":"ward the river","timings":{"totalMs":12}})"}));
    coach_host coach;
    const json payload = json::parse(R"({"userId":"u1","question":"q","gameContext":{"z":[{"y":1,"x":2}],"a":null}})");
    const auto reply = coach.send(request_to("  " + engine.base_url() + "//\n", " tok\twith tab ", payload));
    ASSERT_TRUE(reply) << error_of(reply);
    EXPECT_EQ(*reply, R"({"answer":"ward the river","timings":{"totalMs":12}})");

    const std::string body = R"({"gameContext":{"a":null,"z":[{"x":2,"y":1}]},"question":"q","userId":"u1"})";
    ASSERT_EQ(engine.requests().size(), 1u);
    EXPECT_EQ(engine.requests()[0].raw, "POST /coach/request HTTP/1.1\r\n"
                                        "Host: 127.0.0.1:" + std::to_string(engine.port()) + "\r\n"
                                        "content-type: application/json\r\n"
                                        "accept: application/json\r\n"
                                        "x-quellmark-demo-token: tok\twith tab\r\n"
                                        "Content-Length: " + std::to_string(body.size()) + "\r\n"
                                        "\r\n" + body);
}

TEST(SendCoachRequest, SendsTheTrimmedTokenOnlyWhenSomethingIsLeft) {
    loopback_server engine(always({.body = "{}"}));
    coach_host coach;
    struct token_case {
        json demo_token;  // the key is left out when this is a discarded value
        std::optional<std::string> header;
    };
    const token_case cases[] = {
        {json(json::value_t::discarded), std::nullopt},
        {nullptr, std::nullopt},
        {"", std::nullopt},
        {" \t\r\n ", std::nullopt},
        {"\u3000\u00a0", std::nullopt},
        {" tok-123 ", "tok-123"},
        {"\u3000jeton-\u00e9t\u00e9\u2028", "jeton-\u00e9t\u00e9"},
        {"a\tb", "a\tb"},
    };
    for (const auto& c : cases) {
        json request = {{"engineUrl", engine.base_url()}, {"payload", nullptr}};
        if (!c.demo_token.is_discarded()) request["demoToken"] = c.demo_token;
        const auto before = engine.requests().size();
        const auto reply = coach.send(request);
        ASSERT_TRUE(reply) << request.dump() << ": " << error_of(reply);
        ASSERT_EQ(engine.requests().size(), before + 1);
        const auto received = engine.requests().back();
        EXPECT_EQ(received.header("x-quellmark-demo-token"), c.header) << request.dump();
        EXPECT_EQ(received.body, "null");
    }
}

TEST(SendCoachRequest, RefusesLocallyBeforeAnyConnection) {
    loopback_server engine(always({.body = "{}"}));
    coach_host coach;
    const std::string url = engine.base_url();
    struct refusal_case {
        json request;
        std::string_view error;
    };
    const refusal_case cases[] = {
        {request_to("", "tok"), engine_url_required},
        {request_to(" \t\u3000 ", nullptr), engine_url_required},
        {request_to("///", nullptr), engine_url_required},
        {request_to(" // \u3000", nullptr), engine_url_required},
        {request_to("", "bad\ntoken"), engine_url_required},
        {request_to(url, "a\nb"), demo_token_unsendable},
        {request_to(url, "a\rb"), demo_token_unsendable},
        {request_to(url, std::string("a\0b", 3)), demo_token_unsendable},
        {request_to(url, "a\x1f" "b"), demo_token_unsendable},
        {request_to(url, "a\x7f"), demo_token_unsendable},
        {request_to(url, "\x08tok"), demo_token_unsendable},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(coach.send(c.request)), c.error) << c.request.dump();
    EXPECT_EQ(engine.connections(), 0);
}

// The reply classes: for each status and body, the reply text the page gets or the error text.
TEST(SendCoachRequest, TurnsEachKindOfReplyIntoAValueOrOneErrorText) {
    struct reply_case {
        int status;
        std::string reason;
        std::string body;
        std::optional<std::string> value;  // the reply, or else
        std::string error;                 // the error text
    };
    const std::string invalid_json = "coach engine returned invalid JSON: error decoding response body";
    const reply_case cases[] = {
        {200, "OK", "", std::nullopt, invalid_json},
        {200, "OK", "  ", std::nullopt, invalid_json},
        {200, "OK", R"({"answer":)", std::nullopt, invalid_json},
        {502, "Bad Gateway", "<html><body>502 Bad Gateway</body></html>", std::nullopt, invalid_json},
        {500, "Internal Server Error", "", std::nullopt, invalid_json},
        {401, "Unauthorized", R"({"message":"demo token expired","error":"unused"})", std::nullopt, "401 demo token expired"},
        {400, "Bad Request", R"({"message":42,"error":"bad payload"})", std::nullopt, "400 Bad Request"},
        {409, "Conflict", R"({"message":null,"error":"busy"})", std::nullopt, "409 Conflict"},
        {403, "Forbidden", R"({"error":"token not allowed"})", std::nullopt, "403 token not allowed"},
        {429, "Too Many Requests", R"({"error":{"code":7}})", std::nullopt, "429 Too Many Requests"},
        {503, "Service Unavailable", R"(["busy"])", std::nullopt, "503 Service Unavailable"},
        {404, "Nothing Here", R"("not found")", std::nullopt, "404 Not Found"},
        {599, "Whatever", "{}", std::nullopt, "599 coach engine error"},
        {509, "Bandwidth", "null", std::nullopt, "509 coach engine error"},
        {500, "Internal Server Error", R"({"message":""})", std::nullopt, "500 "},
        {422, "Unprocessable Entity", R"({"message":"line one\nline two"})", std::nullopt, "422 line one\nline two"},
        {201, "Created", R"({"z":1,"a":{"d":[{"f":1,"e":2}],"c":1.5}})", R"({"a":{"c":1.5,"d":[{"e":2,"f":1}]},"z":1})", ""},
        {299, "Fine", R"( "a string reply" )", R"("a string reply")", ""},
        {200, "OK", "42", "42", ""},
        {200, "OK", "-0.5", "-0.5", ""},
        {200, "OK", "null", "null", ""},
        {200, "OK", "[true,{\"b\":\"\u00e9\",\"a\":\"\"}]", "[true,{\"a\":\"\",\"b\":\"\u00e9\"}]", ""},
        // Deeper than any reply the engine sends; writing it again would overflow the stack.
        {200, "OK", std::string(1'000'000, '[') + std::string(1'000'000, ']'), std::nullopt, invalid_json},
        // Read as strictly as the League documents: one value and nothing after it but white space.
        {200, "OK", std::string(R"({"answer":"x"})" "\0junk", 19), std::nullopt, invalid_json},
        {200, "OK", std::string(R"({"answer":"x"})" "\0", 15), std::nullopt, invalid_json},
        {200, "OK", R"({"answer":"x"} junk)", std::nullopt, invalid_json},
        {200, "OK", R"({"answer":"x"}})", std::nullopt, invalid_json},
        {200, "OK", "\xEF\xBB\xBF{\"answer\":\"x\"}", std::nullopt, invalid_json},
        {401, "Unauthorized", "\xEF\xBB\xBF{\"message\":\"bad token\"}", std::nullopt, invalid_json},
        {200, "OK", R"({"answer":1e400})", std::nullopt, invalid_json},
        {200, "OK", "-1.5e309", std::nullopt, invalid_json},
        {200, "OK", "{\"answer\":\"\xFF\"}", std::nullopt, invalid_json},
        {200, "OK", std::string(max_json_nesting, '[') + std::string(max_json_nesting, ']'),
         std::string(max_json_nesting, '[') + std::string(max_json_nesting, ']'), ""},
        {200, "OK", "[" + std::string(max_json_nesting, '[') + std::string(max_json_nesting, ']') + "]", std::nullopt, invalid_json},
        {200, "OK", " {\"answer\":\"x\"}\r\n\t ", R"({"answer":"x"})", ""},
        {200, "OK", "1e-400", "1e-400", ""},
    };
    coach_host coach;
    for (const auto& c : cases) {
        loopback_server engine(always({.status = c.status, .reason = c.reason, .body = c.body}));
        const auto reply = coach.send(request_to(engine.base_url(), "tok"));
        const std::string label = std::to_string(c.status) + " " + c.body.substr(0, 60);
        if (c.value) {
            ASSERT_TRUE(reply) << label << ": " << reply.error();
            EXPECT_EQ(*reply, *c.value) << label;
        } else {
            EXPECT_EQ(error_of(reply), c.error) << label;
        }
        EXPECT_EQ(engine.requests().size(), 1u) << label;
    }
}

TEST(SendCoachRequest, GivesUpAtTheTimeLimitWithTheClientsError) {
    loopback_server silent(always({.never_answer = true}));
    loopback_server stalling(always({.body = R"({"answer":"a long answer"})", .stall_after_head = true}));
    coach_host coach(300);
    const std::string silent_error = error_of(coach.send(request_to(silent.base_url(), nullptr)));
    EXPECT_TRUE(silent_error.starts_with("coach request failed: error sending request for url (" + silent.base_url() +
                                         "/coach/request); caused by: Timeout was reached"))
        << silent_error;
    // The head had arrived: the body that never ended is reported as unusable JSON, without causes.
    EXPECT_EQ(error_of(coach.send(request_to(stalling.base_url(), nullptr))),
              "coach engine returned invalid JSON: error decoding response body");
}

TEST(SendCoachRequest, RefusesAnEngineWithASelfSignedCertificate) {
    loopback_server engine(always({.body = "{}"}), {.tls = true});
    coach_host coach;
    const std::string error = error_of(coach.send(request_to(engine.base_url(), "tok")));
    EXPECT_TRUE(error.starts_with("coach request failed: error sending request for url (" + engine.base_url() +
                                  "/coach/request); caused by: "))
        << error;
    EXPECT_NE(error.find("self-signed certificate"), std::string::npos) << error;
    EXPECT_EQ(engine.connections(), 1);
    EXPECT_TRUE(engine.requests().empty());
}

TEST(SendCoachRequest, ReportsAnUnreachableEngineWithTheWholeChain) {
    std::optional<loopback_server> gone(std::in_place, always({}));
    const std::string url = gone->base_url();
    gone.reset();
    coach_host coach;
    const std::string error = error_of(coach.send(request_to(url, nullptr)));
    EXPECT_TRUE(error.starts_with("coach request failed: error sending request for url (" + url +
                                  "/coach/request); caused by: Couldn't connect to server; caused by: "))
        << error;
}

TEST(SendCoachRequest, PassesAnUnusableAddressOnAndFailsOnlyWhenSending) {
    loopback_server engine(always({.body = "{}"}));
    coach_host coach;
    const std::string bare = "127.0.0.1:" + std::to_string(engine.port());
    // Without a scheme, or with white space left inside once the slashes are gone, the address
    // passes the local checks: the faulty token is what stops the first call.
    EXPECT_EQ(error_of(coach.send(request_to(bare, "a\nb"))), demo_token_unsendable);
    for (const std::string& url : {bare, engine.base_url() + "/ /"}) {
        const std::string error = error_of(coach.send(request_to(url, "tok")));
        EXPECT_TRUE(error.starts_with("coach request failed: builder error; caused by: ")) << error;
    }
    EXPECT_EQ(engine.connections(), 0);
}

TEST(SendCoachRequest, AppendsThePathToTheAddressAsText) {
    loopback_server engine(always({.body = "{}"}));
    coach_host coach;
    ASSERT_TRUE(coach.send(request_to(engine.base_url() + "/api/v2/?region=euw/", nullptr)));
    EXPECT_EQ(engine.requests().at(0).target, "/api/v2/?region=euw/coach/request");
}

TEST(SendCoachRequest, SendsCredentialsInTheAddressAsBasicAuthorizationAndNeverShowsThePassword) {
    loopback_server engine(always({.body = "{}"}));
    coach_host coach;
    const std::string with_credentials = "http://player:s3cret@127.0.0.1:" + std::to_string(engine.port());
    ASSERT_TRUE(coach.send(request_to(with_credentials, nullptr)));
    const auto received = engine.requests().at(0);
    EXPECT_EQ(received.target, "/coach/request");
    EXPECT_EQ(received.header("authorization"), "Basic cGxheWVyOnMzY3JldA==");  // player:s3cret

    std::optional<loopback_server> gone(std::in_place, always({}));
    const std::string closed = "http://player:s3cret@127.0.0.1:" + std::to_string(gone->port());
    gone.reset();
    const std::string error = error_of(coach.send(request_to(closed, nullptr)));
    EXPECT_TRUE(error.starts_with("coach request failed: error sending request for url (http://player@127.0.0.1:")) << error;
    EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
}

TEST(SendCoachRequest, FollowsARedirectWithTheSameBodyAndToken) {
    loopback_server engine([](const received_request& request) -> scripted_response {
        if (request.target == "/coach/request") return {.status = 308, .reason = "Permanent Redirect", .headers = {{"Location", "/v2/coach/request"}}};
        return {.body = R"({"moved":true})"};
    });
    coach_host coach;
    const auto reply = coach.send(request_to(engine.base_url(), "tok", {{"question", "q"}}));
    ASSERT_TRUE(reply) << error_of(reply);
    EXPECT_EQ(*reply, R"({"moved":true})");
    const auto moved = engine.requests().at(1);
    EXPECT_EQ(moved.target, "/v2/coach/request");
    EXPECT_EQ(moved.body, R"({"question":"q"})");
    EXPECT_EQ(moved.header("x-quellmark-demo-token"), "tok");
}

// A redirect that cannot be taken fails as such; a target that does not answer fails as a request
// that could not be sent, as it would without the redirect.
TEST(SendCoachRequest, TellsARedirectThatCannotBeFollowedFromATargetThatDoesNotAnswer) {
    std::optional<loopback_server> gone(std::in_place, always({}));
    const std::string closed = gone->base_url() + "/coach/request";
    gone.reset();
    const std::string following = "error following redirect";
    struct redirect_case {
        std::string location;
        std::string kind;
        std::optional<std::string> shown;  // the address in the error; else the engine's own
        std::string cause;
    };
    const redirect_case cases[] = {
        {"file:///etc/passwd", following, "file:///etc/passwd", "Unsupported protocol"},
        {"ftp://127.0.0.1:21/coach/request", following, "ftp://127.0.0.1:21/coach/request", "Unsupported protocol"},
        {"gopher://127.0.0.1:70/coach", following, "gopher://127.0.0.1:70/coach", "Unsupported protocol"},
        {"http://[::1/coach/request", following, std::nullopt, "URL using bad/illegal format or missing URL"},
        {"http://exa mple.test/coach/request", following, std::nullopt, "URL using bad/illegal format or missing URL"},
        {"/coach/request", following, std::nullopt, "Number of redirects hit maximum amount"},  // back to itself
        {closed, "error sending request", closed, "Couldn't connect to server"},
    };
    coach_host coach;
    for (const auto& c : cases) {
        loopback_server engine(always({.status = 302, .reason = "Found", .headers = {{"Location", c.location}}}));
        const std::string error = error_of(coach.send(request_to(engine.base_url(), "tok")));
        const std::string shown = c.shown.value_or(engine.base_url() + "/coach/request");
        EXPECT_TRUE(error.starts_with("coach request failed: " + c.kind + " for url (" + shown + "); caused by: " + c.cause + "; caused by: "))
            << c.location << ": " << error;
        EXPECT_GE(engine.requests().size(), 1u) << c.location;
    }
}

// Only 301, 302, 303, 307 and 308 send the request on; any other status is the engine's answer,
// whatever Location it names.
TEST(SendCoachRequest, FollowsOnlyTheFiveRedirectStatuses) {
    loopback_server elsewhere(always({.body = R"({"taken":"elsewhere"})"}));
    struct status_case {
        int status;
        std::string body;
        std::string error;  // the answer; empty when the request is sent on
    };
    const std::string invalid_json = "coach engine returned invalid JSON: error decoding response body";
    const status_case cases[] = {
        {300, R"({"message":"pick one"})", "300 pick one"},
        {304, "", invalid_json},  // a 304 carries no body
        {305, "{}", "305 Use Proxy"},
        {306, "{}", "306 coach engine error"},
        {399, R"({"error":"odd"})", "399 odd"},
        {301, "{}", ""},
        {302, "{}", ""},
        {303, "{}", ""},
        {307, "{}", ""},
        {308, "{}", ""},
    };
    coach_host coach;
    for (const auto& c : cases) {
        loopback_server engine(always({.status = c.status,
                                       .reason = "Whatever",
                                       .headers = {{"Content-Type", "application/json"}, {"Location", elsewhere.base_url() + "/taken"}},
                                       .body = c.body}));
        const auto before = elsewhere.requests().size();
        const auto reply = coach.send(request_to(engine.base_url(), "tok", {{"question", "q"}}));
        EXPECT_EQ(engine.requests().size(), 1u) << c.status;
        if (c.error.empty()) {
            ASSERT_TRUE(reply) << c.status << ": " << error_of(reply);
            EXPECT_EQ(*reply, R"({"taken":"elsewhere"})") << c.status;
            EXPECT_EQ(elsewhere.requests().size(), before + 1) << c.status;
        } else {
            EXPECT_EQ(error_of(reply), c.error) << c.status;
            EXPECT_EQ(elsewhere.requests().size(), before) << c.status;
        }
    }
}

// A redirect to another origin: 307 and 308 post the same body again, 301, 302 and 303 ask with
// GET and no body; the demo token goes along, a password from the address does not.
TEST(SendCoachRequest, CarriesTheTokenButNotTheAddressPasswordToAnotherOrigin) {
    loopback_server elsewhere(always({.body = "{}"}));
    struct method_case {
        int status;
        std::string method;
        std::string body;
    };
    const method_case cases[] = {
        {301, "GET", ""}, {302, "GET", ""}, {303, "GET", ""}, {307, "POST", R"({"question":"q"})"}, {308, "POST", R"({"question":"q"})"},
    };
    coach_host coach;
    for (const auto& c : cases) {
        loopback_server engine(always({.status = c.status, .reason = "Moved", .headers = {{"Location", elsewhere.base_url() + "/moved"}}}));
        const std::string with_password = "http://player:s3cret@127.0.0.1:" + std::to_string(engine.port());
        const auto reply = coach.send(request_to(with_password, "tok", {{"question", "q"}}));
        ASSERT_TRUE(reply) << c.status << ": " << error_of(reply);
        EXPECT_EQ(engine.requests().at(0).header("authorization"), "Basic cGxheWVyOnMzY3JldA==") << c.status;
        const auto moved = elsewhere.requests().back();
        EXPECT_EQ(moved.method, c.method) << c.status;
        EXPECT_EQ(moved.target, "/moved") << c.status;
        EXPECT_EQ(moved.body, c.body) << c.status;
        EXPECT_EQ(moved.header("x-quellmark-demo-token"), "tok") << c.status;
        EXPECT_FALSE(moved.header("authorization")) << c.status;
    }
}

// Within the address's own origin the user name and password go along, as they did before the
// redirect; the test above shows they stay behind on the way to another one.
TEST(SendCoachRequest, KeepsTheAddressPasswordOnARedirectWithinItsOrigin) {
    loopback_server engine([](const received_request& request) -> scripted_response {
        if (request.target == "/coach/request") return {.status = 307, .reason = "Temporary Redirect", .headers = {{"Location", "/v2/coach/request"}}};
        return {.body = R"({"moved":true})"};
    });
    coach_host coach;
    const std::string with_password = "http://player:s3cret@127.0.0.1:" + std::to_string(engine.port());
    ASSERT_TRUE(coach.send(request_to(with_password, nullptr)));
    ASSERT_EQ(engine.requests().size(), 2u);
    for (const auto& received : engine.requests()) EXPECT_EQ(received.header("authorization"), "Basic cGxheWVyOnMzY3JldA==") << received.target;
}

// The page's own request follows a redirect where the web view resolves its Location against the
// address that answered. The native request follows it only where libcurl resolves the Location
// to that same place, and then goes exactly there; anywhere else it ends as a redirect failure
// and sends nothing more.
TEST(SendCoachRequest, FollowsARedirectOnlyWhereTheWebViewResolvesItsLocation) {
    // The second stand-in redirects once more from "/hop/s", so a Location is also resolved
    // against an address that was itself a redirect's target.
    loopback_server b([](const received_request& request) -> scripted_response {
        if (request.target == "/hop/s") return {.status = 307, .reason = "Temporary Redirect", .headers = {{"Location", "t?u#v"}}};
        return {.body = R"("b")"};
    });
    const std::string hb = "127.0.0.1:" + std::to_string(b.port());
    struct location_case {
        std::vector<std::string> locations;  // the Location headers of the redirect
        std::vector<std::string> to_a;       // the request targets that reach each stand-in
        std::vector<std::string> to_b;
        std::string cause;                   // why the redirect is not followed; empty when it is
    };
    const std::string first = "/e/coach/request";
    const std::string elsewhere = "the web view and the client do not resolve the Location to the same address";
    const std::string with_credentials = "the web view does not follow a redirect to an address with a user name or password";
    const location_case cases[] = {
        {{"http://" + hb + "/x"}, {first}, {"/x"}, ""},
        {{"HTTP://" + hb + "/x?y#f"}, {first}, {"/x?y"}, ""},
        {{"//" + hb + "/x"}, {first}, {"/x"}, ""},
        {{"/x"}, {first, "/x"}, {}, ""},
        {{"/x#f"}, {first, "/x"}, {}, ""},
        {{"x"}, {first, "/e/coach/x"}, {}, ""},
        {{"../x"}, {first, "/e/x"}, {}, ""},
        {{"x/./y/../z"}, {first, "/e/coach/x/z"}, {}, ""},
        {{"?q=1"}, {first, first + "?q=1"}, {}, ""},
        {{"//" + hb + "/hop/s"}, {first}, {"/hop/s", "/hop/t?u"}, ""},
        // The web view reads these as a path on the address that answered, or a host after '/\'
        // or '\\', or the same path and query for a bare fragment; libcurl reads them otherwise.
        {{"http:/" + hb + "/x"}, {first}, {}, elsewhere},
        {{"HTTP:/" + hb + "/x"}, {first}, {}, elsewhere},
        {{"/\\" + hb + "/../x"}, {first}, {}, elsewhere},
        {{"\\\\" + hb + "/x"}, {first}, {}, elsewhere},
        {{"#f"}, {first}, {}, elsewhere},
        {{"/x/%2e%2e/y"}, {first}, {}, elsewhere},
        {{"http:x"}, {first}, {}, elsewhere},
        {{"/x\r\n y"}, {first}, {}, elsewhere},  // a folded line: the web view reads "/x y"
        // On the answering stand-in's own port: the web view goes to 127.0.0.2, libcurl to the
        // path "/x" of the address that answered.
        {{"/\\127.0.0.2:{A}/../x"}, {first}, {}, elsewhere},
        // The web view reads a header's bytes one character each (as Latin-1) and sends
        // "é" in UTF-8 as "%C3%83%C2%A9"; libcurl sends the bytes as they came.
        {{"http://" + hb + "/\xC3\xA9?q=\xC3\xA9"}, {first}, {}, elsewhere},
        {{"http://" + hb + "/\xE9"}, {first}, {}, elsewhere},
        {{"//" + hb + "/x?q=\xE9"}, {first}, {}, elsewhere},
        {{"/caf\xC3\xA9"}, {first}, {}, elsewhere},
        {{"x?\xE9"}, {first}, {}, elsewhere},
        {{"http://" + hb + "/x?q=\xC3\xA9"}, {first}, {}, elsewhere},  // only in the query
        {{"http://" + hb + "/\x80"}, {first}, {}, elsewhere},            // the lowest such byte
        // Both would send "/a%20b"; a blank is still refused, as in an engine address.
        {{"/a b"}, {first}, {}, elsewhere},
        // The web view's fetch fails on a redirect away from the page's origin, which the engine
        // never shares, to an address with a user name or password; an empty user part holds
        // neither, and both requests go on without it.
        {{"http://a:b@" + hb + "/u"}, {first}, {}, with_credentials},
        {{"http://127.0.0.1:{A}@" + hb + "/x"}, {first}, {}, with_credentials},
        {{"http://a@" + hb + "/x"}, {first}, {}, with_credentials},
        {{"//a@" + hb + "/x"}, {first}, {}, with_credentials},
        {{"http://:pw@" + hb + "/x"}, {first}, {}, with_credentials},
        {{"http://x:y@127.0.0.1:{A}/x"}, {first}, {}, with_credentials},
        {{"http://@" + hb + "/x"}, {first}, {"/x"}, ""},
        {{"http://:@" + hb + "/x"}, {first}, {"/x"}, ""},
        {{"http://@127.0.0.1:{A}/x"}, {first, "/x"}, {}, ""},
        // Ports the web view sends no request to; nothing needs to listen there.
        {{"http://127.0.0.1:6000/x11"}, {first}, {}, "the web view does not send a request to port 6000"},
        {{"http://127.0.0.1:22/x"}, {first}, {}, "the web view does not send a request to port 22"},
        {{"//127.0.0.1:25/x"}, {first}, {}, "the web view does not send a request to port 25"},
        {{"http://127.0.0.1:0/x"}, {first}, {}, "the web view does not send a request to port 0"},
        {{"http://127.0.0.1:1/x"}, {first}, {}, "the web view does not send a request to port 1"},
        {{"http://127.0.0.1:10080/x"}, {first}, {}, "the web view does not send a request to port 10080"},
        {{""}, {first}, {}, "the Location header is empty"},
        {{"http://" + hb + "/x", "/y"}, {first}, {}, "more than one Location header"},
        {{"/x", "/x"}, {first}, {}, "more than one Location header"},
    };
    coach_host coach;
    for (const auto& c : cases) {
        std::atomic<int> answered = 0;
        loopback_server a([&](const received_request&) -> scripted_response {
            if (answered++ > 0) return {.body = R"("a")"};
            scripted_response redirect{.status = 307, .reason = "Temporary Redirect", .headers = {}};
            for (auto location : c.locations) {
                if (const auto at = location.find("{A}"); at != std::string::npos) location.replace(at, 3, std::to_string(a.port()));
                redirect.headers.emplace_back("Location", location);
            }
            return redirect;
        });
        const std::string from = a.base_url() + "/e/coach/request";
        const auto b_before = b.requests().size();
        const int b_connections = b.connections();
        const auto reply = coach.send(request_to(a.base_url() + "/e", "tok", {{"question", "q"}}));
        const std::string label = json(c.locations).dump(-1, ' ', true, json::error_handler_t::replace);
        std::vector<std::string> to_a, to_b;
        for (const auto& received : a.requests()) to_a.push_back(received.target);
        const auto all_b = b.requests();
        for (auto i = b_before; i < all_b.size(); ++i) to_b.push_back(all_b[i].target);
        EXPECT_EQ(to_a, c.to_a) << label;
        EXPECT_EQ(to_b, c.to_b) << label;
        if (c.cause.empty()) {
            EXPECT_TRUE(reply) << label << ": " << error_of(reply);
            if (!reply) continue;
            EXPECT_EQ(*reply, c.to_b.empty() ? R"("a")" : R"("b")") << label;
            const auto last = c.to_b.empty() ? a.requests().back() : all_b.back();
            EXPECT_EQ(last.body, R"({"question":"q"})") << label;
            EXPECT_EQ(last.header("x-quellmark-demo-token"), "tok") << label;
            EXPECT_FALSE(last.header("authorization")) << label << ": " << last.header("authorization").value_or("");
        } else {
            const std::string error = error_of(reply);
            EXPECT_TRUE(error.starts_with("coach request failed: error following redirect for url (" + from + "); caused by: ")) << label << ": " << error;
            EXPECT_TRUE(error.ends_with("; caused by: " + c.cause)) << label << ": " << error;
            EXPECT_EQ(a.connections(), 1) << label;
            EXPECT_EQ(b.connections(), b_connections) << label;
        }
    }
}

// The page's own request reads the engine URL as the web view does. The native request goes to
// the same place or nowhere: an address the two readings place differently, or one holding a
// control character, fails when it is sent and reaches no one.
TEST(SendCoachRequest, SendsOnlyWhereTheWebViewReadsTheAddress) {
    loopback_server a(always({.body = R"("a")"}));
    loopback_server b(always({.body = R"("b")"}));
    const std::string ip = "127.0.0.1:";
    const std::string pa = std::to_string(a.port()), pb = std::to_string(b.port());
    struct address_case {
        std::string engine_url;
        std::string lands;  // "a" or "b"; empty when nothing is sent
        std::string target;
    };
    using namespace std::string_literals;
    const address_case cases[] = {
        // The web view ends the host at a backslash; the HTTP client takes what comes before '@'
        // for a user name and password.
        {"http://" + ip + pa + "\\@" + ip + pb + "/ok", "", ""},
        {"http://" + ip + pa + "\\@" + ip + pb, "", ""},
        {"http://" + ip + pa + "/a\\b", "", ""},
        {"http:\\\\" + ip + pa, "", ""},
        {"http:" + ip + pa, "", ""},  // no slashes: the web view reads a host, the client none
        // The web view takes the last '@' before the path; the client the first.
        {"http://u@" + ip + pb + "@" + ip + pa, "", ""},
        // Cut at the NUL, or kept whole: either way not the address the field holds.
        {"http://" + ip + pa + "/ok\0evil"s, "", ""},
        {"http://" + ip + pa + "/ok\tx", "", ""},
        {"http://" + ip + pa + "/ok\nx", "", ""},
        {"http://" + ip + pa + "/ok\rx", "", ""},
        {"http://" + ip + pa + "/ok\x01x", "", ""},
        {"http://" + ip + pa + "/ok\x7fx", "", ""},
        {"http://\x01" + ip + pa, "", ""},
        {"http://" + ip + pa + "?q=\x1f", "", ""},
        // The web view resolves percent-encoded dot segments; the client sends them as they are.
        {"http://" + ip + pa + "/x/%2e%2e/y", "", ""},
        {"http://" + ip + pa + "/x/.%2E/y", "", ""},
        {"http://127.0.0.1.:" + pa, "", ""},
        {"http://" + ip + pa + ":" + pb, "", ""},
        {"http://:" + pa, "", ""},
        // Read alike: sent, and where both readings put it.
        {"http://" + ip + pa, "a", "/coach/request"},
        {"HTTP://" + ip + pb + "/v1", "b", "/v1/coach/request"},
        {"http:/" + ip + pa, "a", "/coach/request"},
        {"http:///" + ip + pb, "b", "/coach/request"},
        {"http://" + ip + pb + "#@" + ip + pa, "b", "/"},
        {"http://" + ip + pb + "?@" + ip + pa, "b", "/?@" + ip + pa + "/coach/request"},
        {"http://127.1:" + pa, "a", "/coach/request"},
        {"http://0x7f.0.0.1:" + pb, "b", "/coach/request"},
        {"http://127.0.0.%31:" + pa, "a", "/coach/request"},
        {"http://127.0.0.1:0" + pa, "a", "/coach/request"},
        {"http://" + ip + pb + "/x/../y/./z", "b", "/y/z/coach/request"},
        {"http://" + ip + pa + "/%7Bx%7D/{y}/\xC3\xA9", "a", "/%7Bx%7D/{y}/%c3%a9/coach/request"},
        {"http://a%40b:c%3Ad@" + ip + pb, "b", "/coach/request"},
    };
    coach_host coach;
    for (const auto& c : cases) {
        const auto before = a.requests().size() + b.requests().size();
        const auto reply = coach.send(request_to(c.engine_url, "tok"));
        const std::string label = json(c.engine_url).dump();
        if (c.lands.empty()) {
            EXPECT_TRUE(error_of(reply).starts_with("coach request failed: builder error; caused by: ")) << label << ": " << error_of(reply);
            EXPECT_EQ(a.requests().size() + b.requests().size(), before) << label;
            continue;
        }
        ASSERT_TRUE(reply) << label << ": " << error_of(reply);
        EXPECT_EQ(*reply, "\"" + c.lands + "\"") << label;
        ASSERT_EQ(a.requests().size() + b.requests().size(), before + 1) << label;
        EXPECT_EQ((c.lands == "a" ? a : b).requests().back().target, c.target) << label;
    }
    EXPECT_EQ(a.connections() + b.connections(), static_cast<int>(a.requests().size() + b.requests().size()));
}

// The engine may be reachable only through the player's proxy.
TEST(SendCoachRequest, GoesThroughTheProxyNamedInTheEnvironment) {
    loopback_server engine(always({.body = R"({"direct":true})"}));
    loopback_server proxy(always({.body = R"({"through":"proxy"})"}));
    const scoped_environment proxied(every_proxy_variable(proxy.base_url()));
    coach_host coach;
    const auto reply = coach.send(request_to(engine.base_url(), "tok", {{"question", "q"}}));
    ASSERT_TRUE(reply) << error_of(reply);
    EXPECT_EQ(*reply, R"({"through":"proxy"})");
    const auto received = proxy.requests().at(0);
    EXPECT_EQ(received.target, engine.base_url() + "/coach/request");
    EXPECT_EQ(received.body, R"({"question":"q"})");
    EXPECT_EQ(received.header("x-quellmark-demo-token"), "tok");
    EXPECT_EQ(engine.connections(), 0);
}

// Only reachable for payloads built natively: the page's arguments are always valid UTF-8.
TEST(SendCoachRequest, RefusesAPayloadThatCannotBeWrittenAsJson) {
    loopback_server engine(always({.body = "{}"}));
    runtime workers(1);
    const json args = {{"request", request_to(engine.base_url(), nullptr, {{"question", std::string("\xFF")}})}};
    const std::string window = "main";
    const services platform;
    kept_until_answered kept;
    const auto reply = asio::co_spawn(workers.executor(), send_coach_request(call_context{args, window, platform, workers.blocking(), workers.heavy_blocking(), kept}), asio::use_future).get();
    EXPECT_TRUE(error_of(reply).starts_with("coach request failed: builder error; caused by: ")) << error_of(reply);
    EXPECT_EQ(engine.connections(), 0);
}

TEST(SendCoachRequest, AnAnswerHeldBackByTheEngineDoesNotDelayOtherCommandsOnOneWorker) {
    std::optional<loopback_server> engine(std::in_place, always({.never_answer = true}));
    coach_host coach(std::nullopt, 1);
    auto held = std::async(std::launch::async, [&] { return coach.send(request_to(engine->base_url(), "tok")); });
    // Whatever fails below, the engine goes away before `held` waits for its request to end.
    const at_scope_end stop_engine{[&] { engine.reset(); }};
    for (int i = 0; i < 2000 && engine->connections() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(engine->connections(), 1);
    for (int i = 0; i < 3; ++i) {
        const auto status = dispatch(coach.host, "get_desktop_status", json::object(), std::chrono::seconds(10));
        ASSERT_TRUE(status) << error_of(status);
    }
    EXPECT_EQ(held.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    engine.reset();  // the engine goes away: the held request ends with the client's error
    const std::string ended = error_of(held.get());
    EXPECT_TRUE(ended.starts_with("coach request failed: ")) << ended;
}

}  // namespace
}  // namespace quellmark
