#include "app/dispatcher.hpp"

#include <gtest/gtest.h>

#include <sched.h>

#include <future>
#include <thread>

#include "dispatch.hpp"

namespace quellmark {
namespace {

using testing::dispatch;

TEST(Dispatcher, RefusesNamesThatAreNotExactlyOneOfTheSeven) {
    runtime workers(1);
    command_host host{workers, {}};
    for (const char* name : {"Get_desktop_status", "get_desktop_status ", "", "plugin:window|set_title", "GET_DEMO_TOKEN"}) {
        const auto reply = dispatch(host, name);
        ASSERT_FALSE(reply) << name;
        EXPECT_EQ(reply.error(), "Command " + std::string(name) + " not found");
    }
}

TEST(Dispatcher, LeavesARefusedCallUntouched) {
    runtime workers(1);
    command_host host{workers, {}};
    bool answered = false;
    command_call call{"nope", json::object(), "main", [&](command_result, kept_until_answered) { answered = true; }};
    EXPECT_FALSE(invoke_handler(host, call));
    EXPECT_EQ(call.name, "nope");
    ASSERT_TRUE(call.respond);
    EXPECT_FALSE(answered);
}

TEST(Dispatcher, IgnoresArgumentsACommandDoesNotTake) {
    runtime workers(2);
    command_host host{workers, {}};
    const auto plain = dispatch(host, "get_desktop_status");
    const auto with_keys = dispatch(host, "get_desktop_status", json::parse(R"({"monitorIndex":-1,"request":null})"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(*plain, *with_keys);
    EXPECT_EQ(json::parse(*plain)["platform"], "linux");
}

// That calls run side by side, one held back not delaying another, is shown by the coach request
// test whose engine holds its answer back; here, that many calls made at once each get their own.
TEST(Dispatcher, AnswersEachOfManyCallsMadeAtOnceWithItsOwnCommandsReply) {
    runtime workers(4);
    command_host host{workers, {}};
    std::vector<std::future<command_result>> replies;
    for (int i = 0; i < 50; ++i)
        replies.push_back(std::async(std::launch::async, [&host, i] { return dispatch(host, i % 2 ? "get_demo_token" : "get_desktop_status"); }));
    for (int i = 0; i < 50; ++i) {
        const auto reply = replies[i].get();
        ASSERT_TRUE(reply) << i << ": " << reply.error();
        const json value = json::parse(*reply);
        // The demo token is a text; the desktop status an object naming the platform.
        if (i % 2) EXPECT_TRUE(value.is_string()) << i << ": " << *reply;
        else EXPECT_TRUE(value.is_object() && value.value("platform", "") == "linux") << i << ": " << *reply;
    }
}

// Runs `body` with this thread allowed on the first `count` processors it may now use; the workers
// a runtime starts meanwhile inherit that.
template <class Body>
void with_processors(int count, Body body) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    cpu_set_t narrowed;
    CPU_ZERO(&narrowed);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
        if (CPU_ISSET(cpu, &before)) CPU_SET(cpu, &narrowed), ++taken;
    ASSERT_EQ(sched_setaffinity(0, sizeof narrowed, &narrowed), 0);
    body();
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
}

TEST(Runtime, StartsOneWorkerPerProcessorTheProcessMayRunOn) {
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    const int available = CPU_COUNT(&allowed);
    for (int count : {1, 2}) {
        if (count > available) continue;
        with_processors(count, [count] {
            runtime workers;
            EXPECT_EQ(workers.worker_count(), static_cast<unsigned>(count));
            command_host host{workers, {}};
            EXPECT_TRUE(dispatch(host, "get_desktop_status"));
        });
    }
    runtime given(3);
    EXPECT_EQ(given.worker_count(), 3u);
}

}  // namespace
}  // namespace quellmark
