#pragma once

#include "Platform/Clock.h"
#include "Platform/Simulated/FakeClock.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace kestrio::TestSupport {

// A clock in front of a FakeClock, for the few tests that need more than virtual time: its wall
// clock leaps when told (monotonic time never does), it logs the length of every sleep, and it runs
// the test's hook after each. It is no FakeClock itself, so code that puts events on a FakeClock's
// timeline treats it as any other clock.
class ScriptedClock final : public Platform::Clock {
public:
    // Called after each sleep with the number of sleeps so far.
    using AfterSleep = std::function<void(int sleeps)>;

    explicit ScriptedClock(
        std::shared_ptr<Platform::FakeClock> base = std::make_shared<Platform::FakeClock>(),
        AfterSleep afterSleep = nullptr)
        : base_(std::move(base)), afterSleep_(std::move(afterSleep)) {}

    double wallNow() const override {
        std::lock_guard lock(mutex_);
        return base_->wallNow() + wallLeap_;
    }
    double monotonicNow() const override { return base_->monotonicNow(); }
    void sleepFor(double seconds) override {
        base_->sleepFor(seconds);
        int sleeps = 0;
        {
            std::lock_guard lock(mutex_);
            sleeps_.push_back(seconds);
            sleeps = static_cast<int>(sleeps_.size());
        }
        if (afterSleep_) {
            afterSleep_(sleeps);
        }
    }

    Platform::FakeClock& base() const { return *base_; }
    // The wall clock jumps by `seconds` (either way), as when the user sets the date.
    void leapWall(double seconds) {
        std::lock_guard lock(mutex_);
        wallLeap_ += seconds;
    }
    // The length of every sleep, in order.
    std::vector<double> sleeps() const {
        std::lock_guard lock(mutex_);
        return sleeps_;
    }

private:
    const std::shared_ptr<Platform::FakeClock> base_;
    const AfterSleep afterSleep_;
    mutable std::mutex mutex_;
    double wallLeap_ = 0;
    std::vector<double> sleeps_;
};

} // namespace kestrio::TestSupport
