#pragma once

#include "Platform/Clock.h"

namespace kestrio::Platform {

// The machine's own clocks: CLOCK_REALTIME, CLOCK_MONOTONIC, CLOCK_BOOTTIME and nanosleep.
class SystemClock final : public Clock {
public:
    double wallNow() const override;
    double monotonicNow() const override;
    double suspendAwareNow() const override;
    void sleepFor(double seconds) override;
};

} // namespace kestrio::Platform
