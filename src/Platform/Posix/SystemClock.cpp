/*
 * Reads three system clocks as seconds in a double, and sleeps with nanosleep. CLOCK_BOOTTIME
 * keeps counting while the machine is suspended; CLOCK_MONOTONIC does not.
 */
#include "Platform/Posix/SystemClock.h"

#include <cerrno>
#include <cmath>
#include <ctime>

namespace kestrio::Platform {

namespace {

double secondsOnClock(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

} // namespace

double SystemClock::wallNow() const {
    return secondsOnClock(CLOCK_REALTIME);
}

double SystemClock::monotonicNow() const {
    return secondsOnClock(CLOCK_MONOTONIC);
}

double SystemClock::suspendAwareNow() const {
    return secondsOnClock(CLOCK_BOOTTIME);
}

void SystemClock::sleepFor(double seconds) {
    // Written as a negated comparison so that NaN returns here along with zero and negatives.
    if (!(seconds > 0)) {
        return;
    }
    // Longer than any wait the system asks for; keeps the conversion below in range.
    const double bounded = std::fmin(seconds, 86400.0);
    timespec remaining{};
    remaining.tv_sec = static_cast<time_t>(bounded);
    remaining.tv_nsec = static_cast<long>((bounded - static_cast<double>(remaining.tv_sec)) * 1e9);
    // nanosleep writes the time left back into remaining, so an interrupted sleep resumes for the
    // rest only; 1.25 s starts as 1 s and 250000000 ns.
    while (nanosleep(&remaining, &remaining) == -1 && errno == EINTR) {
    }
}

} // namespace kestrio::Platform
