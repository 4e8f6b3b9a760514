#include "lib/runtime.hpp"

#include <thread>

namespace quellmark {

runtime::runtime(unsigned workers) : workers_(workers) {}

runtime::~runtime() {
    if (!pool_) return;
    pool_->stop();
    pool_->join();
}

asio::thread_pool::executor_type runtime::executor() {
    std::call_once(started_, [this] {
        unsigned count = workers_ != 0 ? workers_ : std::thread::hardware_concurrency();
        pool_ = std::make_unique<asio::thread_pool>(count != 0 ? count : 1);
    });
    return pool_->get_executor();
}

}  // namespace quellmark
