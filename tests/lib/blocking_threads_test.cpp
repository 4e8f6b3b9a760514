// The runtime's threads for blocking work: steps of overlapping tasks run side by side away from
// the workers, and each task goes on on its own worker with the step's value or exception.
#include "lib/blocking_threads.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/use_future.hpp>

#include "lib/runtime.hpp"

namespace quellmark {
namespace {

// Steps that go on only once `expected` of them have begun, or after ten seconds.
struct meeting {
    explicit meeting(int expected) : expected(expected) {}
    // Whether all had begun before the wait ended.
    bool arrive() {
        std::unique_lock lock(mutex);
        ++arrived;
        met.notify_all();
        return met.wait_for(lock, std::chrono::seconds(10), [&] { return arrived >= expected; });
    }
    const int expected;
    std::mutex mutex;
    std::condition_variable met;
    int arrived = 0;
};

struct threads_seen {
    std::thread::id before;  // the task's thread before the step
    std::thread::id step;    // the step's thread
    std::thread::id after;   // the task's thread once the step is done
    bool all_met = false;
};

asio::awaitable<threads_seen> meet_on_blocking_threads(blocking_threads& blocking, meeting& others) {
    threads_seen seen;
    seen.before = std::this_thread::get_id();
    const auto step = [&seen, &others] {
        seen.step = std::this_thread::get_id();
        return others.arrive();
    };
    seen.all_met = co_await blocking.run(step);
    seen.after = std::this_thread::get_id();
    co_return seen;
}

TEST(BlockingThreads, StepsOfTasksOnOneWorkerRunSideBySideAndEachTaskGoesOnWhereItWas) {
    runtime tasks(1);
    constexpr int steps = 3;
    meeting all(steps);
    std::future<threads_seen> seen[steps];
    for (auto& one : seen)
        one = asio::co_spawn(tasks.executor(), meet_on_blocking_threads(tasks.blocking(), all), asio::use_future);
    for (auto& one : seen) {
        const auto got = one.get();
        EXPECT_TRUE(got.all_met);  // no step waited for another to end
        EXPECT_NE(got.step, got.before);
        EXPECT_EQ(got.after, got.before);
    }
}

// How many steps run at once, and the most there were.
struct at_once {
    std::mutex mutex;
    int running = 0;
    int most = 0;
    void begin() {
        std::lock_guard lock(mutex);
        most = std::max(most, ++running);
    }
    void end() {
        std::lock_guard lock(mutex);
        --running;
    }
};

asio::awaitable<bool> meet_while_counted(blocking_threads& lane, meeting& others, at_once& counted) {
    const auto step = [&others, &counted] {
        counted.begin();
        const bool met = others.arrive();
        counted.end();
        return met;
    };
    co_return co_await lane.run(step);
}

TEST(BlockingThreads, BoundedStepsRunSideBySideUpToTheBoundAndTheRestWaitTheirTurn) {
    const struct {
        std::optional<unsigned> bound;  // none: unbounded
        int steps;
        int most_at_once;
    } cases[] = {
        {std::nullopt, 6, 6},
        {1, 3, 1},
        {2, 6, 2},
        {4, 9, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bound ? "at most " + std::to_string(*c.bound) : "unbounded");
        runtime tasks(1);
        // Declared after the runtime so that it ends first, while the worker still runs.
        const auto lane = c.bound ? std::make_unique<blocking_threads>(*c.bound) : std::make_unique<blocking_threads>();
        // The first steps go on once the bound's worth of them run at once; the later ones, which
        // find that meeting over, at once.
        meeting first(c.most_at_once);
        at_once counted;
        std::vector<std::future<bool>> met;
        for (int i = 0; i < c.steps; ++i)
            met.push_back(asio::co_spawn(tasks.executor(), meet_while_counted(*lane, first, counted), asio::use_future));
        for (auto& one : met) EXPECT_TRUE(one.get());
        EXPECT_EQ(counted.most, c.most_at_once);
    }
}

// A step that goes on once released, or after ten seconds.
struct release {
    std::promise<void> given;
    std::shared_future<void> awaited = given.get_future().share();
    void hold() const { awaited.wait_for(std::chrono::seconds(10)); }
};

asio::awaitable<int> run_held(blocking_threads& lane, const release& held, std::atomic<int>& begun) {
    const auto step = [&held, &begun] {
        ++begun;
        held.hold();
        return 0;
    };
    co_return co_await lane.run(step);
}

asio::awaitable<int> run_light(blocking_threads& lane) {
    co_return co_await lane.run([] { return 1; });
}

TEST(BlockingThreads, LightStepsNeverWaitBehindHeavyOnes) {
    runtime tasks(1);
    release held;
    std::atomic<int> begun{0};
    // More heavy steps than may run at once: some run, held, and the rest wait their turn.
    std::vector<std::future<int>> heavy;
    for (int i = 0; i < 12; ++i)
        heavy.push_back(asio::co_spawn(tasks.executor(), run_held(tasks.heavy_blocking(), held, begun), asio::use_future));
    const auto light = asio::co_spawn(tasks.executor(), run_light(tasks.blocking()), asio::use_future);
    EXPECT_EQ(light.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_LT(begun.load(), 12);
    held.given.set_value();
    for (auto& one : heavy) EXPECT_EQ(one.get(), 0);
    EXPECT_EQ(begun.load(), 12);
}

asio::awaitable<void> run_noted(blocking_threads& lane, int number, std::mutex& mutex, std::vector<int>& started) {
    co_await lane.run([number, &mutex, &started] {
        std::lock_guard lock(mutex);
        started.push_back(number);
        return 0;
    });
}

TEST(BlockingThreads, WaitingStepsStartFirstComeFirstServed) {
    runtime tasks(1);
    blocking_threads lane(1);
    release held;
    std::atomic<int> begun{0};
    auto first = asio::co_spawn(tasks.executor(), run_held(lane, held, begun), asio::use_future);
    std::mutex mutex;
    std::vector<int> started;
    std::vector<std::future<void>> waiting;
    for (int number = 0; number < 8; ++number)
        waiting.push_back(asio::co_spawn(tasks.executor(), run_noted(lane, number, mutex, started), asio::use_future));
    // The one worker runs tasks in the order given: once this one has run, every step above is
    // waiting, in the order it came.
    asio::co_spawn(tasks.executor(), []() -> asio::awaitable<void> { co_return; }, asio::use_future).get();
    held.given.set_value();
    first.get();
    for (auto& one : waiting) one.get();
    EXPECT_EQ(started, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

// A step that keeps its place, and hands what keeps it to its task.
asio::awaitable<std::shared_ptr<void>> run_keeping_place(blocking_threads& lane) {
    co_return co_await lane.run([&lane] { return lane.keep_place(); });
}

TEST(BlockingThreads, AKeptPlaceStaysTakenUntilLetGoOfOnAnyThread) {
    // Well below the idle limit: a step that finds a place free starts when it comes, and one
    // waiting for a kept place when that is let go, both by waking an idle thread; an idle thread
    // whose wait times out also starts a waiting step, but only once the idle limit has passed.
    constexpr auto starts_within = blocking_threads::idle_limit / 4;
    runtime tasks(1);
    blocking_threads lane(2);
    auto kept = asio::co_spawn(tasks.executor(), run_keeping_place(lane), asio::use_future).get();
    // The other place is free: a step runs at once.
    auto free_place = asio::co_spawn(tasks.executor(), run_light(lane), asio::use_future);
    ASSERT_EQ(free_place.wait_for(starts_within), std::future_status::ready);
    EXPECT_EQ(free_place.get(), 1);
    auto also_kept = asio::co_spawn(tasks.executor(), run_keeping_place(lane), asio::use_future).get();
    auto waiting = asio::co_spawn(tasks.executor(), run_light(lane), asio::use_future);
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    std::thread([place = std::move(kept)]() mutable { place.reset(); }).join();
    EXPECT_EQ(waiting.wait_for(starts_within), std::future_status::ready);
    also_kept.reset();
}

TEST(BlockingThreads, APlaceKeptBeyondTheThreadsIsLetGoOfHarmlessly) {
    runtime tasks(1);
    std::shared_ptr<void> kept;
    {
        blocking_threads lane(1);
        kept = asio::co_spawn(tasks.executor(), run_keeping_place(lane), asio::use_future).get();
    }
    kept.reset();  // AddressSanitizer tells when this reaches the threads that ended
}

asio::awaitable<std::string> run_failing_step(blocking_threads& blocking) {
    const auto step = []() -> int { throw std::runtime_error("step failed"); };
    try {
        co_await blocking.run(step);
    } catch (const std::runtime_error& error) {
        co_return error.what();
    }
    co_return "no exception";
}

TEST(BlockingThreads, WhatAStepThrowsReachesItsTask) {
    runtime tasks(1);
    EXPECT_EQ(asio::co_spawn(tasks.executor(), run_failing_step(tasks.blocking()), asio::use_future).get(), "step failed");
}

asio::awaitable<void> wait_for_slow_step(blocking_threads& blocking, std::promise<void>& begun, bool& resumed) {
    const auto step = [&begun] {
        begun.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return 0;
    };
    co_await blocking.run(step);
    resumed = true;
}

TEST(BlockingThreads, AnEndingRuntimeWaitsForARunningStepAndDropsItsTask) {
    std::promise<void> begun;
    bool resumed = false;
    {
        runtime tasks(1);
        tasks.spawn(wait_for_slow_step(tasks.blocking(), begun, resumed));
        begun.get_future().wait();
    }
    EXPECT_FALSE(resumed);
}

asio::awaitable<void> run_flagged(blocking_threads& lane, std::atomic<bool>& ran) {
    co_await lane.run([&ran] {
        ran = true;
        return 0;
    });
}

TEST(BlockingThreads, EndingThreadsDropAStepStillWaitingForOne) {
    std::promise<void> begun;
    bool resumed = false;
    std::atomic<bool> waiting_step_ran{false};
    runtime tasks(1);
    {
        blocking_threads lane(1);
        tasks.spawn(wait_for_slow_step(lane, begun, resumed));
        begun.get_future().wait();
        asio::co_spawn(tasks.executor(), run_flagged(lane, waiting_step_ran), asio::detached);
        // The one worker runs tasks in the order given: once this one has run, the step above
        // has been handed over.
        asio::co_spawn(tasks.executor(), []() -> asio::awaitable<void> { co_return; }, asio::use_future).get();
    }
    EXPECT_FALSE(waiting_step_ran);
}

}  // namespace
}  // namespace quellmark
