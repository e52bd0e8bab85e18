#pragma once

#include "Platform/Simulated/FakeClock.h"
#include "Platform/TimerScheduler.h"

#include <atomic>
#include <functional>
#include <memory>

namespace kestrio::TestSupport {

// Repeating timers on virtual time: each tick is an event of the fake clock, run by whichever thread
// advances the clock past it, so a tick every 0.15 s happens exactly at those virtual times.
class FakeTimerScheduler final : public Platform::TimerScheduler {
public:
    explicit FakeTimerScheduler(std::shared_ptr<Platform::FakeClock> clock) : clock_(std::move(clock)) {}

    std::unique_ptr<Platform::PeriodicTimer> startPeriodic(double interval,
                                                           std::function<void()> tick) override {
        auto state = std::make_shared<State>();
        state->tick = std::move(tick);
        state->interval = interval;
        scheduleTick(clock_.get(), state, clock_->monotonicNow() + interval);
        ++started_;
        return std::make_unique<Timer>(state);
    }

    // How many timers were ever started.
    int started() const { return started_; }

private:
    struct State {
        std::function<void()> tick;
        double interval = 0;
        std::atomic<bool> stopped{false};
    };
    class Timer final : public Platform::PeriodicTimer {
    public:
        explicit Timer(std::shared_ptr<State> state) : state_(std::move(state)) {}
        ~Timer() override { state_->stopped = true; }

    private:
        std::shared_ptr<State> state_;
    };

    // The clock owns its pending events, so they hold it by plain pointer.
    static void scheduleTick(Platform::FakeClock* clock, const std::shared_ptr<State>& state, double at) {
        clock->scheduleAt(at, [clock, state, at] {
            if (state->stopped) {
                return;
            }
            state->tick();
            scheduleTick(clock, state, at + state->interval);
        });
    }

    std::shared_ptr<Platform::FakeClock> clock_;
    std::atomic<int> started_{0};
};

} // namespace kestrio::TestSupport
