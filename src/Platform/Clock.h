#pragma once

namespace kestrio::Platform {

// Every "now", deadline and sleep of the system goes through a Clock, so tests can run on virtual time.
class Clock {
public:
    virtual ~Clock() = default;

    // Seconds since 1970, for dates shown in texts.
    virtual double wallNow() const = 0;
    // Seconds on a clock that never jumps, for every deadline and elapsed time.
    virtual double monotonicNow() const = 0;
    // Seconds on a clock that never jumps and also counts the time the machine spent suspended, for idle
    // times that must include a sleep. Virtual time has no suspend: it reads monotonicNow.
    virtual double suspendAwareNow() const { return monotonicNow(); }
    // Blocks the calling thread; a negative or NaN duration returns at once.
    virtual void sleepFor(double seconds) = 0;
};

} // namespace kestrio::Platform
