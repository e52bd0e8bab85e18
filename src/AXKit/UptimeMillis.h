#pragma once

#include "Platform/Clock.h"

#include <cmath>
#include <cstdint>

namespace kestrio {

// Whole milliseconds of the clock's monotonic time, truncated, as the engines measure elapsed time.
// The seconds are first rounded to whole nanoseconds, so a virtual clock that advanced by 0.1 s
// steps reads exact milliseconds instead of one short through floating-point error.
inline std::int64_t uptimeMillis(const Platform::Clock& clock) {
    const double seconds = clock.monotonicNow();
    if (!std::isfinite(seconds) || seconds <= 0) {
        return 0;
    }
    return std::llround(seconds * 1e9) / 1'000'000;
}

} // namespace kestrio
