// The async runtime on which every command call runs as a task of its own.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <asio/awaitable.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

#include "lib/blocking_threads.hpp"

namespace quellmark {

// The processors this process may run on (its CPU affinity); at least 1.
unsigned allowed_processors();

// Worker threads, each running its own event loop, made at the first use. A task stays on the
// worker it was given to from start to end, waits included, so its HTTP exchanges are driven on
// that same thread without hand-offs between threads. A task's blocking steps go to the
// runtime's threads for blocking work and are awaited there, so that no worker is held by one
// task while the others sharing it wait. Thread-safe.
class runtime {
  public:
    using executor_type = asio::io_context::executor_type;

    // `workers` 0 means one per processor this process may run on.
    explicit runtime(unsigned workers = 0);
    ~runtime();  // stops the workers and waits for them; tasks still waiting are abandoned

    // Starts `task` on the worker with the fewest tasks in progress and lets go of it.
    void spawn(asio::awaitable<void> task);

    // The executor of the worker with the fewest tasks in progress.
    executor_type executor();

    unsigned worker_count();

    // Where the tasks' blocking steps run: the light ones (file reads, starting a process) never
    // wait for a thread; the heavy ones (a screen capture and its encoding) take turns, a few at
    // once, on threads of their own.
    blocking_threads& blocking() { return blocking_; }
    blocking_threads& heavy_blocking() { return heavy_blocking_; }

  private:
    struct worker {
        asio::io_context loop{1};
        asio::executor_work_guard<executor_type> busy = asio::make_work_guard(loop);
        std::atomic<unsigned> tasks{0};
        std::thread thread;
    };

    worker& least_busy();

    unsigned wanted_;
    std::once_flag started_;
    std::vector<std::unique_ptr<worker>> workers_;
    std::atomic<unsigned> next_{0};  // where the search for the least busy worker starts
    // Both end before the workers' loops are destroyed: a step still running completes into its
    // worker's stopped loop, which then drops the task.
    blocking_threads blocking_;
    blocking_threads heavy_blocking_;
};

}  // namespace quellmark
