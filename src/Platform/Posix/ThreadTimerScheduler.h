#pragma once

#include "Platform/Clock.h"
#include "Platform/TimerScheduler.h"

#include <memory>

namespace kestrio::Platform {

// Repeating timers served by one thread of their own, which sleeps until the earliest one is due on
// the given clock (a real one: the thread waits in real time for what the clock will read). Started on
// the first timer; stopped, and every timer with it, when the scheduler goes.
class ThreadTimerScheduler final : public TimerScheduler {
public:
    explicit ThreadTimerScheduler(std::shared_ptr<Clock> clock);
    ~ThreadTimerScheduler() override;
    ThreadTimerScheduler(const ThreadTimerScheduler&) = delete;
    ThreadTimerScheduler& operator=(const ThreadTimerScheduler&) = delete;

    // An interval below a millisecond (or NaN) counts as a millisecond.
    std::unique_ptr<PeriodicTimer> startPeriodic(double interval, std::function<void()> tick) override;

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace kestrio::Platform
