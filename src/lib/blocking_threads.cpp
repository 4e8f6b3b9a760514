#include "lib/blocking_threads.hpp"

#include <algorithm>
#include <system_error>

namespace quellmark {

blocking_threads::blocking_threads(unsigned most_at_once) : most_at_once_(std::max(most_at_once, 1u)) {}

blocking_threads::~blocking_threads() {
    {
        // A place let go of from now on has no threads to hand over to.
        std::lock_guard lock(link_->mutex);
        link_->threads = nullptr;
    }
    std::vector<std::thread> all;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        all = std::move(threads_);
        for (auto& thread : ended_) all.push_back(std::move(thread));
        ended_.clear();
    }
    wake_.notify_all();
    for (auto& thread : all) thread.join();
}

void blocking_threads::hand_over(std::unique_ptr<job> work) {
    std::vector<std::thread> ended;
    {
        std::lock_guard lock(mutex_);
        ended.swap(ended_);
        waiting_.push_back(std::move(work));
        // Every idle thread takes one waiting step; only a step beyond them needs a new thread.
        // At the bound, the step stays waiting until a place comes free for it.
        if (may_start() && idle_ >= waiting_.size()) {
            wake_.notify_one();
        } else if (may_start() && threads_.size() < most_at_once_) {
            try {
                threads_.emplace_back([this] { serve(); });
            } catch (const std::system_error&) {
                // No thread to be had: the step runs here, as it would without these threads.
                work = std::move(waiting_.back());
                waiting_.pop_back();
                ++taken_;
            }
        }
    }
    // Outside the lock: they have left it for good and end at once.
    for (auto& thread : ended) thread.join();
    if (!work) return;
    work->run();
    std::lock_guard lock(mutex_);
    --taken_;
}

std::shared_ptr<void> blocking_threads::keep_place() {
    {
        std::lock_guard lock(mutex_);
        ++taken_;  // counted twice until the step ends: the step's own count goes then
    }
    return std::shared_ptr<void>(link_.get(), [link = link_](void*) {
        std::lock_guard lock(link->mutex);
        if (link->threads) link->threads->let_go_of_place();
    });
}

void blocking_threads::let_go_of_place() {
    std::lock_guard lock(mutex_);
    --taken_;
    if (!may_start() || stopping_) return;
    if (idle_ > 0) {
        wake_.notify_one();
    } else if (threads_.size() < most_at_once_) {
        // Those that waited for this place have idled out meanwhile. Without a thread to be had,
        // the step waits for the next step or place to come.
        try {
            threads_.emplace_back([this] { serve(); });
        } catch (const std::system_error&) {
        }
    }
}

void blocking_threads::serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
        while (may_start() && !stopping_) {
            auto work = std::move(waiting_.front());
            waiting_.pop_front();
            ++taken_;
            lock.unlock();
            work->run();
            work.reset();
            lock.lock();
            --taken_;
        }
        if (stopping_) return;
        ++idle_;
        const bool woken = wake_.wait_for(lock, idle_limit, [this] { return may_start() || stopping_; });
        --idle_;
        if (!woken) break;
    }
    // Idle too long: hand this thread's handle over to be joined by the next step or the end.
    const auto self = std::this_thread::get_id();
    for (auto at = threads_.begin(); at != threads_.end(); ++at) {
        if (at->get_id() != self) continue;
        ended_.push_back(std::move(*at));
        threads_.erase(at);
        break;
    }
}

}  // namespace quellmark
