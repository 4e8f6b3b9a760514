// The runtime's threads for blocking work: a call's synchronous steps (file reads, screen capture
// and picture encoding, starting a process) run here, so that the worker that drives the call's
// task, and the HTTP exchanges of every other task on that worker, never wait for them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

namespace quellmark {

// Unbounded, a step never waits for a thread: one that finds no idle thread starts one, so the
// steps of overlapping calls run side by side and no call waits for another. Bounded, at most that
// many steps hold a place at once, and a step that finds them all taken waits its turn, first come
// first served. A step's place is its own until it ends, or, kept (`keep_place`), until what it
// made has gone where it was going. A thread idle for `idle_limit` ends; none exists before the
// first step. Thread-safe.
class blocking_threads {
  public:
    static constexpr std::chrono::seconds idle_limit{10};

    blocking_threads() = default;
    // At most `most_at_once` threads (at least one).
    explicit blocking_threads(unsigned most_at_once);
    blocking_threads(const blocking_threads&) = delete;
    blocking_threads& operator=(const blocking_threads&) = delete;
    // Lets the steps under way run to their end and waits for every thread; steps still waiting
    // for a thread are dropped, and with them their tasks.
    ~blocking_threads();

    // Runs `step()` on one of these threads and completes with its value (or rethrows what it
    // threw) on the awaiting coroutine's executor. The value's type must be default-constructible.
    template <class Step>
    asio::awaitable<std::invoke_result_t<Step&>> run(Step step);

    // Called by a step while it runs here: its place stays taken after it has ended, until the
    // last copy of what this returns is let go (on any thread, also after these threads have ended).
    std::shared_ptr<void> keep_place();

  private:
    struct job {
        virtual ~job() = default;
        virtual void run() = 0;
    };

    template <class Step, class Handler>
    struct step_job;
    template <class Step>
    struct initiate_step;

    // What a kept place reaches these threads through; `threads` is cleared when they end.
    struct place_link {
        explicit place_link(blocking_threads* owner) : threads(owner) {}
        std::mutex mutex;
        blocking_threads* threads;
    };

    void hand_over(std::unique_ptr<job> work);
    void serve();
    bool may_start() const { return !waiting_.empty() && taken_ < most_at_once_; }
    void let_go_of_place();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::unique_ptr<job>> waiting_;
    std::vector<std::thread> threads_;
    std::vector<std::thread> ended_;  // threads that left after idling, to be joined
    unsigned idle_ = 0;
    unsigned taken_ = 0;  // places held: by steps running and by kept places
    unsigned most_at_once_ = std::numeric_limits<unsigned>::max();
    bool stopping_ = false;
    std::shared_ptr<place_link> link_ = std::make_shared<place_link>(this);
};

template <class Step, class Handler>
struct blocking_threads::step_job final : job {
    using value_type = std::invoke_result_t<Step&>;

    step_job(Step s, Handler h) : step(std::move(s)), handler(std::move(h)) {}

    void run() override {
        std::exception_ptr thrown;
        value_type value{};
        try {
            value = step();
        } catch (...) {
            thrown = std::current_exception();
        }
        auto executor = asio::get_associated_executor(handler);
        asio::post(executor, [h = std::move(handler), thrown, v = std::move(value)]() mutable { std::move(h)(thrown, std::move(v)); });
    }

    Step step;
    Handler handler;
    // The awaiting coroutine's context keeps running while the step is away from it.
    asio::executor_work_guard<asio::associated_executor_t<Handler>> keeps_context = asio::make_work_guard(asio::get_associated_executor(handler));
};

// A named type rather than a lambda: GCC 12 miscompiles init-captures in coroutine code.
template <class Step>
struct blocking_threads::initiate_step {
    blocking_threads* threads;
    Step step;

    template <class Handler>
    void operator()(Handler handler) {
        threads->hand_over(std::make_unique<step_job<Step, Handler>>(std::move(step), std::move(handler)));
    }
};

template <class Step>
asio::awaitable<std::invoke_result_t<Step&>> blocking_threads::run(Step step) {
    using value_type = std::invoke_result_t<Step&>;
    static_assert(std::is_default_constructible_v<value_type>);
    return asio::async_initiate<const asio::use_awaitable_t<>&, void(std::exception_ptr, value_type)>(
        initiate_step<Step>{this, std::move(step)}, asio::use_awaitable);
}

}  // namespace quellmark
