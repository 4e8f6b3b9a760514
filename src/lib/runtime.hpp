// The async runtime on which every command call runs as a task of its own.
#pragma once

#include <memory>
#include <mutex>

#include <asio/thread_pool.hpp>

namespace quellmark {

// A pool of worker threads, made at the first use of `executor`. Thread-safe.
class runtime {
  public:
    // `workers` 0 means one per logical processor.
    explicit runtime(unsigned workers = 0);
    ~runtime();  // stops the workers and waits for them

    asio::thread_pool::executor_type executor();

  private:
    unsigned workers_;
    std::once_flag started_;
    std::unique_ptr<asio::thread_pool> pool_;
};

}  // namespace quellmark
