#pragma once

#include "Platform/Clock.h"

#include <cmath>
#include <cstdint>

// Deadlines and elapsed times on a clock's monotonic time. Both are made from a clock and read it
// themselves, so a date of the wall clock (or any other bare number of seconds) can never stand where
// a deadline is meant. Small values holding a pointer to their clock, which must outlive them; as
// thread-safe as the clock.
namespace kestrio::Platform {

// The moment some work must end by, a duration after it was made.
class Deadline {
public:
    // `seconds` from now: zero or less is expired at once; NaN never expires.
    Deadline(const Clock& clock, double seconds) : clock_(&clock), at_(clock.monotonicNow() + seconds) {}

    // Now is at or after the deadline.
    bool expired() const { return clock_->monotonicNow() >= at_; }
    // Seconds left; negative once the deadline has passed.
    double remaining() const { return at_ - clock_->monotonicNow(); }
    const Clock& clock() const { return *clock_; }

private:
    const Clock* clock_;
    double at_;
};

// The time since it was made.
class Stopwatch {
public:
    explicit Stopwatch(const Clock& clock)
        : clock_(&clock), start_(clock.monotonicNow()), startMs_(wholeMillis(start_)) {}

    double elapsedSeconds() const { return clock_->monotonicNow() - start_; }
    // The difference of the clock's whole milliseconds now and at the start, as the engines count
    // elapsed time.
    std::int64_t elapsedMs() const { return wholeMillis(clock_->monotonicNow()) - startMs_; }

private:
    // Whole milliseconds of a monotonic reading, truncated. Both clocks count whole nanoseconds, which
    // a reading in seconds holds only as the nearest double, often a hair short (128.003 s reads
    // 128.00299999999999…); the seconds are rounded back to their nanosecond first, so a reading on a
    // millisecond counts as that millisecond instead of the one before.
    static std::int64_t wholeMillis(double seconds) {
        if (!std::isfinite(seconds) || seconds <= 0) {
            return 0;
        }
        return std::llround(seconds * 1e9) / 1'000'000;
    }

    const Clock* clock_;
    double start_;
    std::int64_t startMs_;
};

} // namespace kestrio::Platform
