// Benchmark of send_coach_request against a Coach Engine stand-in on the loopback address, run
// by run-coach-bench.sh: its latency against two floors measured in the same runs, a bare
// libcurl POST of the same body on the calling thread, and the same POST made on a runtime
// worker with its outcome handed back to the calling thread (the one hop there and back every
// command call makes); then 50 requests in flight at once. Each run's figure is the median of
// its rounds, the three taken in turns; printed as min / median / max over the runs.
//   coach_bench [RUNS] [ROUNDS]     prints the figures; exits 1 when a request fails
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <asio/post.hpp>

#include "app/dispatcher.hpp"
#include "loopback_server.hpp"
#include "spread.hpp"

namespace {

using namespace quellmark;
using clock_type = std::chrono::steady_clock;

// A question as the page sends it: about 1.5 KB of champion-select state.
json sample_payload() {
    json cells = json::array();
    for (int i = 0; i < 10; ++i)
        cells.push_back({{"cellId", i}, {"championId", 100 + i}, {"assignedPosition", "utility"}, {"summonerName", "Player#EUW" + std::to_string(i)}});
    return {{"userId", "u-42"},
            {"sessionId", "s-7f3a"},
            {"question", "Who should I ban against this lane matchup, and how do I play the first three waves?"},
            {"gameContext", {{"phase", "champ_select"}, {"myTeam", cells}, {"bans", json::array({1, 2, 3})}, {"timer", 27.5}}}};
}

const std::string engine_reply =
    R"({"answer":"Ban the hook support; play for level two on the third wave.","callouts":[{"rule":"wave","text":"Hold the third wave"}],"timings":{"totalMs":3}})";

std::size_t discard_body(char*, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(static_cast<std::size_t>(size * count), ' ');
    return size * count;
}

// The baseline: what one request costs with libcurl alone, a new handle and connection each time.
bool bare_curl_post(const std::string& url, const std::string& body) {
    CURL* easy = curl_easy_init();
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "content-type: application/json");
    headers = curl_slist_append(headers, "accept: application/json");
    headers = curl_slist_append(headers, "x-quellmark-demo-token: bench-token");
    headers = curl_slist_append(headers, "Expect:");
    std::string reply;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 90000L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discard_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reply);
    long status = 0;
    const bool sent = curl_easy_perform(easy) == CURLE_OK;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
    return sent && status == 200 && !reply.empty();
}

// The hop floor: the bare POST run on a worker of `workers`, its outcome handed back to the
// caller, which waits for it as a command's caller waits for its reply.
bool bare_curl_post_on_worker(runtime& workers, const std::string& url, const std::string& body) {
    auto settled = std::make_shared<std::promise<bool>>();
    auto outcome = settled->get_future();
    asio::post(workers.executor(), [settled, &url, &body] { settled->set_value(bare_curl_post(url, body)); });
    return outcome.get();
}

// Starts one call through the dispatcher; the future settles with the page's outcome.
std::future<command_result> start_call(command_host& host, const json& args) {
    auto settled = std::make_shared<std::promise<command_result>>();
    auto future = settled->get_future();
    command_call call{"send_coach_request", args, "main", [settled](command_result r, kept_until_answered) { settled->set_value(std::move(r)); }};
    invoke_handler(host, call);
    return future;
}

}  // namespace

int main(int argc, char** argv) {
    using quellmark::bench::median;
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 5;
    const int rounds = argc > 2 ? std::max(10, std::atoi(argv[2])) : 100;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    testing::loopback_server engine(testing::always({.body = engine_reply}));
    const json payload = sample_payload();
    const std::string body = payload.dump();
    const std::string url = engine.base_url() + "/coach/request";
    const json args = {{"request", {{"engineUrl", engine.base_url() + "/"}, {"demoToken", " bench-token "}, {"payload", payload}}}};
    runtime workers;
    command_host host{workers, {}};

    const auto time_us = [](const auto& work, bool& ok) {
        const auto started = clock_type::now();
        ok = work();
        return std::chrono::duration<double, std::micro>(clock_type::now() - started).count();
    };
    const std::function<bool()> subjects[] = {
        [&] { return static_cast<bool>(start_call(host, args).get()); },
        [&] { return bare_curl_post(url, body); },
        [&] { return bare_curl_post_on_worker(workers, url, body); },
    };
    int failures = 0;
    quellmark::bench::paired_runs against_bare, against_hop;
    for (int run = -1; run < runs; ++run) {  // run -1 warms all three up and is not counted
        std::vector<double> times[3];
        for (int round = 0; round < (run < 0 ? 20 : rounds); ++round) {
            for (int turn = 0; turn < 3; ++turn) {  // the order rotates, so drift touches all alike
                const int which = (turn + round) % 3;
                bool ok = false;
                times[which].push_back(time_us(subjects[which], ok));
                failures += !ok;
            }
        }
        if (run < 0) continue;
        against_bare.add(median(times[1]), median(times[0]));
        against_hop.add(median(times[2]), median(times[0]));
    }
    std::printf("send_coach_request latency (us), %d interleaved runs of %d rounds, body %zu bytes\n", runs, rounds, body.size());
    quellmark::bench::print_pair_heading("us");
    quellmark::bench::print_pair("against a bare libcurl POST", against_bare, 1);
    quellmark::bench::print_pair("against the POST on a worker", against_hop, 1);
    std::printf("  (target for the ratio: <= 1.30)\n\n");

    // 50 at once, each held 200 ms by the engine: they overlap rather than queue.
    testing::loopback_server slow_engine(testing::always({.body = engine_reply, .delay = std::chrono::milliseconds(200)}));
    json slow_args = args;
    slow_args["request"]["engineUrl"] = slow_engine.base_url();
    const auto started = clock_type::now();
    std::vector<std::future<command_result>> in_flight;
    for (int i = 0; i < 50; ++i) in_flight.push_back(start_call(host, slow_args));
    int concurrent_failures = 0;
    for (auto& call : in_flight) {
        const auto reply = call.get();
        if (!reply) {
            ++concurrent_failures;
            std::printf("  failed: %s\n", reply.error().c_str());
        }
    }
    const double wall_ms = std::chrono::duration<double, std::milli>(clock_type::now() - started).count();
    std::printf("50 in flight (engine holds each 200 ms): %d failed, all done in %.0f ms on %u workers\n", concurrent_failures,
                wall_ms, std::thread::hardware_concurrency());
    curl_global_cleanup();
    return failures + concurrent_failures == 0 ? 0 : 1;
}
