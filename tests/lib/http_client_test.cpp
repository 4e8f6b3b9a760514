#include "lib/http_client.hpp"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <chrono>
#include <optional>

#include "lib/error_chain.hpp"
#include "lib/runtime.hpp"
#include "loopback_server.hpp"
#include "scoped_environment.hpp"

namespace quellmark {
namespace {

using testing::always;
using testing::every_proxy_variable;
using testing::loopback_server;
using testing::scoped_environment;
using testing::scripted_response;
using outcome = result<http_response, http_failure>;

// One request on a fresh client, as a command call makes it.
std::future<outcome> start_send(runtime& workers, std::uint64_t timeout_ms, bool accept_self_signed, http_request request) {
    return asio::co_spawn(
        workers.executor(),
        [=]() -> asio::awaitable<outcome> {
            auto client = build_http_client(timeout_ms, accept_self_signed);
            if (!client) co_return unexpected(http_failure{{client.error(), {}}, false});
            co_return co_await client->send(request);
        },
        asio::use_future);
}

outcome send(std::uint64_t timeout_ms, bool accept_self_signed, http_request request) {
    runtime workers(2);
    return start_send(workers, timeout_ms, accept_self_signed, std::move(request)).get();
}

std::string chain(const outcome& o) { return o ? "<success>" : error_chain_message(o.error().error); }

TEST(HttpClient, SendsHeadersInOrderAndTheBodyUnchanged) {
    loopback_server server(always({.status = 201, .reason = "Created", .body = R"({"ok":1})"}));
    const auto reply = send(5000, false,
                            {"POST", server.base_url() + "/coach/request",
                             {{"content-type", "application/json"}, {"accept", "application/json"}, {"x-token", "a\tb"}},
                             R"({"b":1,"a":2})"});
    ASSERT_TRUE(reply) << chain(reply);
    EXPECT_EQ(reply->status, 201);
    EXPECT_EQ(reply->body, R"({"ok":1})");
    const auto request = server.requests().at(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/coach/request");
    EXPECT_EQ(request.body, R"({"b":1,"a":2})");
    EXPECT_EQ(request.header("x-token"), "a\tb");
    EXPECT_FALSE(request.header("expect"));
    std::vector<std::string> names;
    for (const auto& header : request.headers) names.push_back(header.first);
    const auto position = [&](const std::string& name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    EXPECT_LT(position("content-type"), position("accept"));
    EXPECT_LT(position("accept"), position("x-token"));
}

TEST(HttpClient, EndsARequestThatGetsNoAnswerWithTheTimeOutAfterTheLimit) {
    loopback_server server(always({.never_answer = true}));
    const auto started = std::chrono::steady_clock::now();
    const auto reply = send(850, true, {"GET", server.base_url() + "/liveclientdata/allgamedata", {}, {}});
    const auto waited = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(reply);
    EXPECT_FALSE(reply.error().head_received);
    EXPECT_EQ(reply.error().error.description,
              "error sending request for url (" + server.base_url() + "/liveclientdata/allgamedata)");
    EXPECT_NE(chain(reply).find("Timeout was reached"), std::string::npos) << chain(reply);
    EXPECT_GE(waited, std::chrono::milliseconds(850));
}

TEST(HttpClient, EndsABodyStillBeingReadAtTheLimitWithTheTimeOut) {
    loopback_server server(always({.body = std::string(1000, 'x'), .stall_after_head = true}));
    const auto reply = send(600, false, {"GET", server.base_url() + "/", {}, {}});
    ASSERT_FALSE(reply);
    EXPECT_TRUE(reply.error().head_received);
    EXPECT_EQ(reply.error().error.description, "error decoding response body");
    EXPECT_NE(chain(reply).find("Timeout was reached"), std::string::npos) << chain(reply);
}

TEST(HttpClient, AcceptsASelfSignedCertificateOnlyWhenAskedTo) {
    loopback_server server(always({.body = "{}"}), {.tls = true});
    const auto accepted = send(5000, true, {"GET", server.base_url() + "/lol-champ-select/v1/session", {}, {}});
    ASSERT_TRUE(accepted) << chain(accepted);
    EXPECT_EQ(accepted->status, 200);

    const auto refused = send(5000, false, {"POST", server.base_url() + "/coach/request", {}, "{}"});
    ASSERT_FALSE(refused);
    EXPECT_TRUE(chain(refused).starts_with("error sending request for url (" + server.base_url() + "/coach/request); caused by: "))
        << chain(refused);
    EXPECT_NE(chain(refused).find("certificate"), std::string::npos) << chain(refused);
}

TEST(HttpClient, FollowsRedirects) {
    loopback_server server([](const testing::received_request& request) -> scripted_response {
        if (request.target == "/old") return {.status = 307, .reason = "Temporary Redirect", .headers = {{"Location", "/new"}}};
        return {.body = R"("moved")"};
    });
    const auto reply = send(5000, false, {"POST", server.base_url() + "/old", {}, "1"});
    ASSERT_TRUE(reply) << chain(reply);
    EXPECT_EQ(reply->body, R"("moved")");
    EXPECT_EQ(server.requests().at(1).body, "1");
}

// The client follows redirects itself; its time limit still covers the whole exchange.
TEST(HttpClient, TheTimeLimitCoversEveryRedirect) {
    loopback_server slow(always({.body = "1", .delay = std::chrono::milliseconds(400)}));
    loopback_server redirecting(always({.status = 307, .reason = "Temporary Redirect", .headers = {{"Location", slow.base_url() + "/"}},
                                        .delay = std::chrono::milliseconds(400)}));
    const auto reply = send(600, false, {"POST", redirecting.base_url() + "/", {}, "1"});
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().error.description, "error sending request for url (" + slow.base_url() + "/)");
    EXPECT_NE(chain(reply).find("Timeout was reached"), std::string::npos) << chain(reply);
}

TEST(HttpClient, DescribesUnusableAddressesAndNeverShowsThePassword) {
    loopback_server closed(always({}));
    const std::string refused_url = "http://player:hunter2@127.0.0.1:1/coach/request";
    const auto refused = send(5000, false, {"GET", refused_url, {}, {}});
    ASSERT_FALSE(refused);
    EXPECT_TRUE(chain(refused).starts_with("error sending request for url (http://player@127.0.0.1:1/coach/request)"))
        << chain(refused);
    EXPECT_EQ(chain(refused).find("hunter2"), std::string::npos);

    const auto malformed = send(5000, false, {"GET", "http://", {}, {}});
    ASSERT_FALSE(malformed);
    EXPECT_EQ(malformed.error().error.description, "builder error");

    const auto injected = send(5000, false, {"GET", closed.base_url(), {{"x-token", "a\r\nX-Evil: 1"}}, {}});
    ASSERT_FALSE(injected);
    EXPECT_EQ(closed.connections(), 0);
}

TEST(HttpClient, SendsOnlyToHttpAndHttpsAddressesAndNeverGuessesAScheme) {
    loopback_server server(always({.body = "1"}));
    const std::string host_and_port = "127.0.0.1:" + std::to_string(server.port());
    for (const std::string& url : std::vector<std::string>{host_and_port + "/coach/request", "localhost:" + std::to_string(server.port()) + "/x",
                                   "ftp://" + host_and_port + "/x", "file:///etc/hostname", "gopher://" + host_and_port + "/x"}) {
        const auto reply = send(5000, false, {"POST", url, {}, "1"});
        ASSERT_FALSE(reply) << url;
        EXPECT_EQ(reply.error().error.description, "builder error") << url;
        EXPECT_EQ(reply.error().error.causes.size(), 1u) << chain(reply);
    }
    EXPECT_EQ(server.connections(), 0);
    const auto upper_case = send(5000, false, {"GET", "HTTP://" + host_and_port + "/", {}, {}});
    EXPECT_TRUE(upper_case) << chain(upper_case);
}

TEST(HttpClient, AStalledRequestDoesNotHoldUpOthersEvenWithOneWorker) {
    std::optional<loopback_server> stalled(std::in_place, always({.never_answer = true}));
    loopback_server quick(always({.body = "1"}));
    runtime one_worker(1);
    auto slow = start_send(one_worker, 20000, false, {"GET", stalled->base_url() + "/", {}, {}});
    while (stalled->connections() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (int i = 0; i < 5; ++i) {
        const auto reply = start_send(one_worker, 20000, false, {"GET", quick.base_url() + "/", {}, {}}).get();
        ASSERT_TRUE(reply) << chain(reply);
    }
    EXPECT_EQ(slow.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    stalled.reset();  // the engine goes away: the stalled request ends with an error
    EXPECT_FALSE(slow.get());
}

// A request is driven on the worker of the call that makes it: the call resumes on the thread that
// started the send, so an exchange costs no hand-offs between threads.
TEST(HttpClient, ResumesTheCallOnTheWorkerThatSentIt) {
    loopback_server server(always({.body = "1"}));
    runtime workers(4);
    const std::string url = server.base_url() + "/";  // GCC 12 miscompiles init-captures of coroutine lambdas
    for (int i = 0; i < 40; ++i) {
        const auto threads = asio::co_spawn(
                                 workers.executor(),
                                 [url]() -> asio::awaitable<std::pair<std::thread::id, std::thread::id>> {
                                     const auto before = std::this_thread::get_id();
                                     auto client = build_http_client(5000, false);
                                     http_request request{"GET", url, {}, {}};
                                     const auto reply = co_await client->send(std::move(request));
                                     EXPECT_TRUE(reply) << chain(reply);
                                     co_return std::pair{before, std::this_thread::get_id()};
                                 },
                                 asio::use_future)
                                 .get();
        ASSERT_EQ(threads.first, threads.second) << "request " << i;
    }
}

TEST(HttpClient, NeverFollowsARedirectToAnotherProtocol) {
    loopback_server redirecting(always({.status = 302, .reason = "Found", .headers = {{"Location", "file:///etc/hostname"}}}));
    const auto reply = send(5000, false, {"GET", redirecting.base_url() + "/", {}, {}});
    ASSERT_FALSE(reply) << reply->body;
    EXPECT_NE(chain(reply).find("protocol"), std::string::npos) << chain(reply);
}

TEST(HttpClient, RefusesABodyPastTheLargestSize) {
    loopback_server server(always({.body = std::string(largest_response_body + 1, ' ')}));
    const auto refused = send(20000, false, {"GET", server.base_url() + "/", {}, {}});
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().head_received);
    EXPECT_EQ(refused.error().error.description, "error decoding response body");
}

TEST(HttpClient, KeepsTheStatusOfAHeadWhoseBodyFailed) {
    struct head_case {
        bool accept_self_signed;
        scripted_response response;
    };
    const head_case cases[] = {
        {false, {.status = 404, .reason = "Not Found", .body = std::string(1000, 'x'), .stall_after_head = true}},
        // Not followed by this client: a head like any other.
        {true, {.status = 302, .reason = "Found", .headers = {{"Location", "/elsewhere"}}, .body = std::string(1000, 'x'), .stall_after_head = true}},
    };
    for (const auto& c : cases) {
        loopback_server server(always(c.response));
        const auto reply = send(600, c.accept_self_signed, {"GET", server.base_url() + "/", {}, {}});
        ASSERT_FALSE(reply) << c.response.status;
        EXPECT_TRUE(reply.error().head_received) << c.response.status;
        EXPECT_EQ(reply.error().status, c.response.status);
        EXPECT_EQ(server.requests().size(), 1u) << c.response.status;
    }
}

// The client that accepts any certificate is for the League services on this machine: it
// reaches the address it is given and nothing else, neither a redirect's target nor a proxy.
TEST(HttpClient, TheClientThatAcceptsAnyCertificateFollowsNoRedirectAndUsesNoProxy) {
    loopback_server elsewhere(always({.body = R"("elsewhere")"}), {.tls = true});
    loopback_server local(always({.status = 302, .reason = "Found", .headers = {{"Location", elsewhere.base_url() + "/"}}, .body = "{}"}),
                          {.tls = true});
    loopback_server proxy(always({.status = 502, .reason = "Bad Gateway", .body = "{}"}));
    const scoped_environment proxied(every_proxy_variable(proxy.base_url()));
    const auto reply = send(5000, true, {"GET", local.base_url() + "/", {}, {}});
    ASSERT_TRUE(reply) << chain(reply);
    EXPECT_EQ(reply->status, 302);
    EXPECT_EQ(local.requests().size(), 1u);
    EXPECT_EQ(elsewhere.connections(), 0);
    EXPECT_EQ(proxy.connections(), 0);

    // The verifying client keeps the proxy of the environment.
    loopback_server plain(always({.body = "{}"}));
    const auto through_proxy = send(5000, false, {"GET", plain.base_url() + "/", {}, {}});
    ASSERT_TRUE(through_proxy) << chain(through_proxy);
    EXPECT_EQ(through_proxy->status, 502);
    EXPECT_EQ(proxy.requests().size(), 1u);
    EXPECT_EQ(plain.connections(), 0);
}

}  // namespace
}  // namespace quellmark
