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

runtime::runtime(unsigned workers) : wanted_(workers) {}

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
