#pragma once

#include "Platform/Clock.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace kestrio::Platform {

// Virtual time. sleepFor advances it at once and fires every event scheduled up to the new time, in
// time order, with the clock reading each event's own time while it runs. The simulated desktop puts
// its timeline (delayed UI changes, user input) here, so a three-second wait costs microseconds.
// Time is kept in whole nanoseconds: every step and every scheduled moment is rounded to the nearest
// one, so the clock reads exactly what its steps add up to (a hundred sleeps of 0.15 s are 15 s, not
// a hair less, and an event due at that moment fires on the hundredth).
// Events run outside the clock's lock and may use the clock (the lock order is in SimulatedDesktop.h).
class FakeClock final : public Clock {
public:
    explicit FakeClock(double monotonicStart = 1000.0, double wallStart = 1'800'000'000.0);

    double wallNow() const override;
    double monotonicNow() const override;
    void sleepFor(double seconds) override;

    // Moves time forward like sleepFor, for tests that stand in for the world outside.
    void advance(double seconds);
    // Runs `event` when virtual time reaches `monotonicTime` (at once on the next advance when past;
    // never when not a number).
    void scheduleAt(double monotonicTime, std::function<void()> event);
    void scheduleAfter(double seconds, std::function<void()> event);
    // How many times sleepFor was called, for tests that count polls.
    int sleepCount() const;

private:
    void advanceTo(std::int64_t target);

    mutable std::mutex mutex_;
    std::int64_t nanos_;
    const double wallOffset_;
    int sleeps_ = 0;
    std::multimap<std::int64_t, std::function<void()>> events_;
};

} // namespace kestrio::Platform
