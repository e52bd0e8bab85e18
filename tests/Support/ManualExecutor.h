#pragma once

#include "ControlApp/MainExecutor.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace kestrio::TestSupport {

// A main thread that runs only when a test says so, on virtual time: posted tasks wait for
// `runPending`, delayed ones also for `advance` to reach their time. Posting works from any thread.
class ManualExecutor final : public MainExecutor {
public:
    void post(Task task) override { postAfter(0, std::move(task)); }
    void postAfter(double seconds, Task task) override {
        const std::lock_guard lock(mutex_);
        tasks_.emplace(std::make_pair(now_ + seconds, order_++), std::move(task));
    }

    // Runs every task that is due, in time and posting order, including those they post.
    void runPending() {
        while (auto task = takeDue()) {
            task();
        }
    }
    // Moves virtual time on by `seconds`, running each task at its time.
    void advance(double seconds) {
        double end = 0;
        {
            const std::lock_guard lock(mutex_);
            end = now_ + seconds;
        }
        for (;;) {
            runPending();
            const std::lock_guard lock(mutex_);
            if (tasks_.empty() || tasks_.begin()->first.first > end) {
                now_ = end;
                return;
            }
            now_ = tasks_.begin()->first.first;
        }
    }

    // Runs due tasks until `done` holds, while tasks come in from other threads (a real connection's);
    // false when it did not hold within a few seconds of real time.
    bool runUntil(const std::function<bool()>& done) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            runPending();
            if (done()) {
                return true;
            }
            if (std::chrono::steady_clock::now() > giveUp) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    double now() const {
        const std::lock_guard lock(mutex_);
        return now_;
    }
    std::size_t waiting() const {
        const std::lock_guard lock(mutex_);
        return tasks_.size();
    }

private:
    Task takeDue() {
        const std::lock_guard lock(mutex_);
        if (tasks_.empty() || tasks_.begin()->first.first > now_) {
            return nullptr;
        }
        Task task = std::move(tasks_.begin()->second);
        tasks_.erase(tasks_.begin());
        return task;
    }

    mutable std::mutex mutex_;
    double now_ = 0;
    std::size_t order_ = 0;
    std::map<std::pair<double, std::size_t>, Task> tasks_;
};

} // namespace kestrio::TestSupport
