// League state calls with another call beside them on the same worker whose slow synchronous step
// (a screen capture, starting the opener) is under way while the League Client answers: the
// League calls still answer within their time limits.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include "capture/screen.hpp"
#include "dispatch.hpp"
#include "league_stand_ins.hpp"

namespace quellmark {
namespace {

using testing::dispatch;
using testing::league_client_script;
using testing::league_client_stand_in;
using testing::league_fixture;
using testing::lockfile_environment;
using testing::temporary_folder;

// Longer than the League Client's 2500 ms limit: a step held this long beside a waiting exchange
// makes that exchange time out, unless the exchange goes on meanwhile.
constexpr std::chrono::milliseconds longest_hold{4000};

// How often something happened, shared by the test's threads.
class occurrences {
  public:
    void add() {
        std::lock_guard lock(mutex_);
        ++count_;
        changed_.notify_all();
    }
    // Whether it happened `times` times within `limit`.
    bool wait_for(int times, std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return count_ >= times; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

// The hand-shake of one case: each side's step goes on only once the other has come far enough.
struct hand_shake {
    int league_calls = 1;
    occurrences sessions_asked;  // the League Client has received a session request
    occurrences step_begun;      // the slow step has begun
    occurrences league_answered; // a League call has its outcome
    // The slow step: signals that it runs, then goes on only once every League call has its
    // outcome, or after the longest hold.
    void hold_step() {
        step_begun.add();
        league_answered.wait_for(league_calls, longest_hold);
    }
};

// A small monitor whose pictures take as long as the hand-shake holds them.
class held_screen final : public screen {
  public:
    explicit held_screen(hand_shake& shake) : shake_(shake) {}
    result<std::vector<monitor>> list_monitors() override { return std::vector<monitor>{{0, 0, 64, 36, 1.0f}}; }
    result<rgba_picture> capture_monitor(const monitor& which) override { return capture_area(which, {0, 0, which.width, which.height}); }
    result<rgba_picture> capture_area(const monitor&, const crop_rectangle& area) override {
        shake_.hold_step();
        return rgba_picture{area.width, area.height, std::vector<std::uint8_t>(std::size_t{area.width} * area.height * 4, 0x80)};
    }

  private:
    hand_shake& shake_;
};

struct slow_step {
    const char* command;
    const char* args;
};

TEST(OverlappingCalls, LeagueCallsAnswerWhileACallOnTheirWorkerCapturesOrOpens) {
    const std::vector<slow_step> steps{
        {"capture_monitor_preview", R"({"monitorIndex":0})"},
        {"capture_minimap", R"({"region":{"x":8,"y":4,"width":16,"height":16}})"},
        {"open_league_api", "{}"},
    };
    const temporary_folder folder;
    const lockfile_environment environment({.quellmark_league_lockfile = (folder.path() / "lockfile").string()});
    const std::string session = league_fixture("champselect_custom_solo_banpick_2024.json");

    // As many League calls as workers, each waiting on the League Client, so that the slow
    // step lands beside one of them whichever worker it is given to.
    for (const unsigned workers : {1u, 2u}) {
        for (const auto& step : steps) {
            SCOPED_TRACE(std::string(step.command) + " with " + std::to_string(workers) + " worker(s)");
            hand_shake shake;
            shake.league_calls = static_cast<int>(workers);
            league_client_stand_in client({.session = {.body = session},
                                           .summary = {.body = "[]"},
                                           .before_session = [&shake] {
                                               shake.sessions_asked.add();
                                               shake.step_begun.wait_for(1, longest_hold);
                                           }});
            folder.write("lockfile", client.lockfile_text());

            runtime tasks(workers);
            command_host host{tasks,
                              {std::make_shared<held_screen>(shake),
                               [&shake](const std::string&) -> result<void> {
                                   shake.hold_step();
                                   return {};
                               },
                               std::nullopt}};
            std::vector<std::future<command_result>> league_replies;
            for (unsigned i = 0; i < workers; ++i) {
                league_replies.push_back(std::async(std::launch::async, [&host, &shake] {
                    auto reply = dispatch(host, "get_league_state");
                    shake.league_answered.add();
                    return reply;
                }));
                // One at a time, so that each is given a worker of its own.
                ASSERT_TRUE(shake.sessions_asked.wait_for(static_cast<int>(i) + 1, longest_hold));
            }
            const auto stepped = dispatch(host, step.command, json::parse(step.args));
            EXPECT_TRUE(stepped) << stepped.error();

            for (auto& reply : league_replies) {
                const auto state = reply.get();
                if (!state) {
                    ADD_FAILURE() << state.error();
                    continue;
                }
                EXPECT_EQ(json::parse(*state)["champSelectSession"], json::parse(session));
            }
        }
    }
}

}  // namespace
}  // namespace quellmark
