// League state benchmark, run by run-league-bench.sh: `get_league_state` answering from a
// loopback Live Client Data stand-in against a bare libcurl GET of the same address, and the
// CPU time one 2-second polling period costs this process (the native side alone) in each
// state the player can be in. The stand-ins run in child processes, so only the native side's
// own work is counted. Each run's figures are medians (or means of the periods), floor and
// subject in turns; printed as min / median / max over the runs.
//   league_state_bench [RUNS] [CALLS] [PERIODS]      (defaults 3, 100, 3)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <curl/curl.h>

#include "dispatch.hpp"
#include "league_stand_ins.hpp"
#include "lib/http_client.hpp"
#include "spread.hpp"

namespace quellmark::bench {
namespace {

using clock_type = std::chrono::steady_clock;
using testing::league_fixture;
using testing::loopback_server;
using testing::scripted_response;

constexpr const char* live_address = "https://127.0.0.1:2999/liveclientdata/allgamedata";
constexpr auto polling_period = std::chrono::milliseconds(2000);

double milliseconds_of(clock_type::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A loopback server in a child process of its own; it stops when this object goes.
class stand_in_process {
  public:
    explicit stand_in_process(const std::function<std::unique_ptr<loopback_server>()>& make) {
        int to_child[2], to_parent[2];
        if (pipe(to_child) != 0 || pipe(to_parent) != 0) std::abort();
        pid_ = fork();
        if (pid_ == 0) {
            close(to_child[1]);
            close(to_parent[0]);
            {
                const auto server = make();
                const std::uint16_t port = server->port();
                if (write(to_parent[1], &port, sizeof port) != sizeof port) _exit(1);
                char ignored;
                while (read(to_child[0], &ignored, 1) > 0) {
                }
            }
            _exit(0);
        }
        close(to_child[0]);
        close(to_parent[1]);
        keep_alive_ = to_child[1];
        if (read(to_parent[0], &port_, sizeof port_) != sizeof port_) std::abort();
        close(to_parent[0]);
    }
    ~stand_in_process() {
        close(keep_alive_);
        waitpid(pid_, nullptr, 0);
    }
    std::uint16_t port() const { return port_; }

  private:
    pid_t pid_ = -1;
    int keep_alive_ = -1;
    std::uint16_t port_ = 0;
};

std::size_t append_body(char* data, std::size_t size, std::size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// The floor: one GET on a fresh handle (a new connection and TLS handshake, as each command
// call makes), the same header, certificate policy and time limit, the body kept, not parsed.
bool bare_get() {
    CURL* easy = curl_easy_init();
    std::string body;
    curl_slist* headers = curl_slist_append(nullptr, "Accept: application/json");
    curl_easy_setopt(easy, CURLOPT_URL, live_address);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 850L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &append_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    const CURLcode code = curl_easy_perform(easy);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
    return code == CURLE_OK && status == 200 && !body.empty();
}

// The program's HTTP client alone, as a command call uses it: built, one GET sent, dropped.
bool client_get(runtime& workers) {
    return asio::co_spawn(
               workers.executor(),
               []() -> asio::awaitable<bool> {
                   auto client = build_http_client(850, true);
                   if (!client) co_return false;
                   http_request request{"GET", live_address, {{"Accept", "application/json"}}, std::nullopt};
                   auto answer = co_await client->send(std::move(request));
                   co_return answer.has_value() && answer->status == 200;
               },
               asio::use_future)
        .get();
}

double process_cpu_milliseconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// CPU time of the whole process per polling period: one call, then nothing until the period
// ends, as the page polls. With `poll` false the periods pass without a call (the floor).
double cpu_per_period(command_host& host, int periods, bool poll, bool expect_reply) {
    const double before = process_cpu_milliseconds();
    for (int i = 0; i < periods; ++i) {
        const auto start = clock_type::now();
        if (poll) {
            const auto reply = testing::dispatch(host, "get_league_state");
            if (reply.has_value() != expect_reply) {
                std::fprintf(stderr, "unexpected outcome: %s\n", reply ? reply->substr(0, 80).c_str() : reply.error().c_str());
                std::exit(1);
            }
        }
        std::this_thread::sleep_until(start + polling_period);
    }
    return (process_cpu_milliseconds() - before) / periods;
}

// A champion summary of the size the client serves: one entry per champion.
std::string champion_summary() {
    std::string summary = "[";
    for (int id = 1; id <= 170; ++id) {
        if (id > 1) summary += ",";
        const std::string name = "Champion" + std::to_string(id);
        summary += R"({"id":)" + std::to_string(id) + R"(,"name":")" + name + R"(","alias":")" + name +
                   R"(","squarePortraitPath":"/lol-game-data/assets/v1/champion-icons/)" + std::to_string(id) +
                   R"(.png","roles":["fighter","tank"]})";
    }
    return summary + "]";
}

int run(int runs, int calls, int periods) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const std::string game = league_fixture("allgamedata_ranked_classic_11.21_midgame_tabs.json");
    const std::string session = league_fixture("champselect_custom_solo_banpick_2024.json");
    const std::string summary = champion_summary();
    testing::temporary_folder folder;
    const std::string lockfile = (folder.path() / "lockfile").string();
    const testing::lockfile_environment environment({.quellmark_league_lockfile = lockfile});

    std::printf("League state benchmark: %d interleaved runs of %d calls and %d polling periods of 2 s per state, %u logical processors\n\n",
                runs, calls, periods, std::thread::hardware_concurrency());
    paired_runs command_against_bare, client_against_bare;
    paired_runs game_cpu, champ_select_cpu, nothing_cpu;
    for (int r = 0; r < runs; ++r) {
        std::vector<double> command_ms, client_ms, bare_ms;
        double game_period = 0;
        {
            // Started before the runtime's threads: the stand-in forks.
            stand_in_process live([&] {
                return std::make_unique<loopback_server>(testing::always({.body = game}),
                                                         testing::server_options{.tls = true, .address = "127.0.0.1", .port = testing::live_client_port});
            });
            runtime workers;
            command_host host{workers, {}};
            for (int i = 0; i < 10; ++i) {  // warm-up: libraries loaded, first TLS set-up done
                testing::dispatch(host, "get_league_state");
                bare_get();
            }
            const std::function<bool()> subjects[] = {
                [&] { return testing::dispatch(host, "get_league_state").has_value(); },
                [&] { return client_get(workers); },
                [&] { return bare_get(); },
            };
            std::vector<double>* times[] = {&command_ms, &client_ms, &bare_ms};
            for (int i = 0; i < calls; ++i) {
                for (int turn = 0; turn < 3; ++turn) {  // the order rotates, so drift touches all alike
                    const int which = (turn + i) % 3;
                    const auto start = clock_type::now();
                    const bool answered = subjects[which]();
                    times[which]->push_back(milliseconds_of(clock_type::now() - start));
                    if (!answered) {
                        std::fprintf(stderr, "the stand-in did not answer a %s\n", which == 0 ? "get_league_state" : "plain GET");
                        return 1;
                    }
                }
            }
            game_period = cpu_per_period(host, periods, true, true);
        }
        command_against_bare.add(median(bare_ms), median(command_ms));
        client_against_bare.add(median(bare_ms), median(client_ms));

        stand_in_process client([&] {
            return std::make_unique<loopback_server>(
                [&](const testing::received_request& request) -> scripted_response {
                    if (request.target == "/lol-champ-select/v1/session") return {.body = session};
                    return {.body = summary};
                },
                testing::server_options{.tls = true});
        });
        folder.write("lockfile", "LeagueClient:4242:" + std::to_string(client.port()) + ":bench-password:https");
        runtime workers;
        command_host host{workers, {}};
        testing::dispatch(host, "get_league_state");
        const double champ_select_period = cpu_per_period(host, periods, true, true);
        std::filesystem::remove(lockfile);
        const double nothing_period = cpu_per_period(host, periods, true, false);
        const double idle_period = cpu_per_period(host, periods, false, false);
        game_cpu.add(idle_period, game_period);
        champ_select_cpu.add(idle_period, champ_select_period);
        nothing_cpu.add(idle_period, nothing_period);
    }
    std::printf("Answering from the game (%zu-byte document at %s), floor: a bare libcurl GET on a fresh handle\n", game.size(), live_address);
    print_pair_heading("ms");
    print_pair("get_league_state via the dispatcher", command_against_bare, 3);
    print_pair("the program's HTTP client alone", client_against_bare, 3);
    std::printf("  (target for get_league_state: ratio <= 1.30)\n\n");

    // Only this process: the program's UI, web and network processes are not in it (the
    // runner's whole-tree figures follow).
    std::printf("CPU time of this benchmark process per 2 s polling period (the native side only; user + system,\n"
                "mean of %d periods), floor: the runtime idling without a call\n", periods);
    print_pair_heading("ms");
    print_pair("game running (first address answers)", game_cpu);
    print_pair("champ select (live addresses refused)", champ_select_cpu);
    print_pair("nothing running (no game, no lockfile)", nothing_cpu);
    return 0;
}

}  // namespace
}  // namespace quellmark::bench

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 3;
    const int calls = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100;
    const int periods = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    return quellmark::bench::run(runs, calls, periods);
}
