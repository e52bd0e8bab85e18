#pragma once

#include "Platform/Clock.h"

#include <functional>
#include <map>
#include <mutex>

namespace kestrio::Platform {

// Virtual time. sleepFor advances it at once and fires every event scheduled up to the new time, in
// time order, with the clock reading each event's own time while it runs. The simulated desktop puts
// its timeline (delayed UI changes, user input) here, so a three-second wait costs microseconds.
// Events run outside the clock's lock and may use the clock (the lock order is in SimulatedDesktop.h).
class FakeClock final : public Clock {
public:
    explicit FakeClock(double monotonicStart = 1000.0, double wallStart = 1'800'000'000.0);

    double wallNow() const override;
    double monotonicNow() const override;
    void sleepFor(double seconds) override;

    // Moves time forward like sleepFor, for tests that stand in for the world outside.
    void advance(double seconds);
    // Runs `event` when virtual time reaches `monotonicTime` (at once on the next advance when past).
    void scheduleAt(double monotonicTime, std::function<void()> event);
    void scheduleAfter(double seconds, std::function<void()> event);
    // How many times sleepFor was called, for tests that count polls.
    int sleepCount() const;

private:
    void advanceTo(double target);

    mutable std::mutex mutex_;
    double monotonic_;
    double wallOffset_;
    int sleeps_ = 0;
    std::multimap<double, std::function<void()>> events_;
};

} // namespace kestrio::Platform
