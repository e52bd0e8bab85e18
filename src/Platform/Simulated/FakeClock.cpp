#include "Platform/Simulated/FakeClock.h"

#include <cmath>
#include <limits>

namespace kestrio::Platform {

namespace {

constexpr double nanosPerSecond = 1e9;
constexpr std::int64_t latest = std::numeric_limits<std::int64_t>::max();

// Seconds as whole nanoseconds, rounded to the nearest; beyond the range of the count (infinity
// included) the far end of it, and not a number as never.
std::int64_t nanosOf(double seconds) {
    constexpr double limit = 9.2e18; // just inside the 64-bit range
    const double nanos = seconds * nanosPerSecond;
    if (std::isnan(nanos) || nanos >= limit) {
        return latest;
    }
    if (nanos <= -limit) {
        return -latest;
    }
    return std::llround(nanos);
}

// `from` moved by `step`, held within the count's range.
std::int64_t later(std::int64_t from, std::int64_t step) {
    if (step > 0 && from > latest - step) {
        return latest;
    }
    if (step < 0 && from < -latest - step) {
        return -latest;
    }
    return from + step;
}

} // namespace

FakeClock::FakeClock(double monotonicStart, double wallStart)
    : nanos_(nanosOf(monotonicStart)), wallOffset_(wallStart - monotonicStart) {}

double FakeClock::wallNow() const {
    return monotonicNow() + wallOffset_;
}

double FakeClock::monotonicNow() const {
    std::lock_guard lock(mutex_);
    return static_cast<double>(nanos_) / nanosPerSecond;
}

void FakeClock::sleepFor(double seconds) {
    {
        std::lock_guard lock(mutex_);
        ++sleeps_;
    }
    advance(seconds);
}

void FakeClock::advance(double seconds) {
    // A step that is not a positive finite number only fires what is already due.
    const std::int64_t step = seconds > 0 && std::isfinite(seconds) ? nanosOf(seconds) : 0;
    std::int64_t now = 0;
    {
        std::lock_guard lock(mutex_);
        now = nanos_;
    }
    advanceTo(later(now, step));
}

void FakeClock::scheduleAt(double monotonicTime, std::function<void()> event) {
    std::lock_guard lock(mutex_);
    events_.emplace(nanosOf(monotonicTime), std::move(event));
}

void FakeClock::scheduleAfter(double seconds, std::function<void()> event) {
    std::lock_guard lock(mutex_);
    const std::int64_t at = std::isnan(seconds) ? latest : later(nanos_, nanosOf(seconds));
    events_.emplace(at, std::move(event));
}

int FakeClock::sleepCount() const {
    std::lock_guard lock(mutex_);
    return sleeps_;
}

void FakeClock::advanceTo(std::int64_t target) {
    std::unique_lock lock(mutex_);
    // Events may schedule further events; each is taken out before it runs.
    while (!events_.empty() && events_.begin()->first <= target) {
        auto node = events_.extract(events_.begin());
        if (node.key() > nanos_) {
            nanos_ = node.key();
        }
        lock.unlock();
        node.mapped()();
        lock.lock();
    }
    if (target > nanos_) {
        nanos_ = target;
    }
}

} // namespace kestrio::Platform
