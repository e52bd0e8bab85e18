#pragma once

#include <functional>
#include <memory>

namespace kestrio::Platform {

// A repeating timer; destroying it stops it.
class PeriodicTimer {
public:
    virtual ~PeriodicTimer() = default;
};

// Repeating timers on the process's clock, so that on virtual time a timer ticks at virtual times.
class TimerScheduler {
public:
    virtual ~TimerScheduler() = default;

    // Calls `tick` at now + interval and then every `interval` seconds, on a thread of the scheduler's
    // own (on virtual time: on the thread that advances the clock), until the timer is destroyed.
    // Once the destructor has returned, no tick runs and none is running, unless the destructor ran
    // inside a tick of the same timer.
    virtual std::unique_ptr<PeriodicTimer> startPeriodic(double interval, std::function<void()> tick) = 0;
};

} // namespace kestrio::Platform
