// The runtime's threads for blocking work: steps of overlapping tasks run side by side away from
// the workers, and each task goes on on its own worker with the step's value or exception.
#include "lib/blocking_threads.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include <asio/co_spawn.hpp>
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

}  // namespace
}  // namespace quellmark
