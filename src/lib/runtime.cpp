#include "lib/runtime.hpp"

#include <sched.h>

#include <exception>

#include <asio/co_spawn.hpp>

namespace quellmark {

unsigned allowed_processors() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // Fails only on machines with more processors than cpu_set_t holds; count them all then.
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    const unsigned all = std::thread::hardware_concurrency();
    return all != 0 ? all : 1;
}

namespace {

// A heavy step (a screen capture and its encoding) keeps a processor busy from start to end and
// holds a whole-monitor picture meanwhile (8 MiB at 1920 × 1080, 32 MiB at 3840 × 2160), and one of
// the X server's clients while it reads. Run all at once, a burst holds a picture and a client for
// every call and ends no sooner than in turns, a few at a time, on the processors a desktop has.
// Four cover what the page does at once (a preview, a coach request's minimap and a capture test
// beside it) and keep a burst of any size to four pictures and four clients.
constexpr unsigned heavy_steps_at_once = 4;

}  // namespace

runtime::runtime(unsigned workers) : wanted_(workers), heavy_blocking_(heavy_steps_at_once) {}

runtime::~runtime() {
    for (auto& w : workers_) w->loop.stop();
    for (auto& w : workers_) w->thread.join();
}

runtime::worker& runtime::least_busy() {
    std::call_once(started_, [this] {
        const unsigned count = wanted_ != 0 ? wanted_ : allowed_processors();
        for (unsigned i = 0; i < count; ++i) {
            auto& w = *workers_.emplace_back(std::make_unique<worker>());
            w.thread = std::thread([&w] { w.loop.run(); });
        }
    });
    // Starting from a different worker each time spreads tasks among workers equally idle.
    const std::size_t first = next_.fetch_add(1, std::memory_order_relaxed) % workers_.size();
    worker* chosen = workers_[first].get();
    for (std::size_t i = 1; i < workers_.size() && chosen->tasks.load(std::memory_order_relaxed) != 0; ++i) {
        worker* other = workers_[(first + i) % workers_.size()].get();
        if (other->tasks.load(std::memory_order_relaxed) < chosen->tasks.load(std::memory_order_relaxed)) chosen = other;
    }
    return *chosen;
}

void runtime::spawn(asio::awaitable<void> task) {
    worker& w = least_busy();
    w.tasks.fetch_add(1, std::memory_order_relaxed);
    asio::co_spawn(w.loop, std::move(task), [&w](std::exception_ptr) { w.tasks.fetch_sub(1, std::memory_order_relaxed); });
}

runtime::executor_type runtime::executor() { return least_busy().loop.get_executor(); }

unsigned runtime::worker_count() {
    least_busy();
    return static_cast<unsigned>(workers_.size());
}

}  // namespace quellmark
