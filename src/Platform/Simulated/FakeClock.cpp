#include "Platform/Simulated/FakeClock.h"

#include <cmath>

namespace kestrio::Platform {

FakeClock::FakeClock(double monotonicStart, double wallStart)
    : monotonic_(monotonicStart), wallOffset_(wallStart - monotonicStart) {}

double FakeClock::wallNow() const {
    std::lock_guard lock(mutex_);
    return monotonic_ + wallOffset_;
}

double FakeClock::monotonicNow() const {
    std::lock_guard lock(mutex_);
    return monotonic_;
}

void FakeClock::sleepFor(double seconds) {
    {
        std::lock_guard lock(mutex_);
        ++sleeps_;
    }
    advance(seconds);
}

void FakeClock::advance(double seconds) {
    if (!(seconds > 0) || !std::isfinite(seconds)) {
        advanceTo(monotonicNow());
        return;
    }
    advanceTo(monotonicNow() + seconds);
}

void FakeClock::scheduleAt(double monotonicTime, std::function<void()> event) {
    std::lock_guard lock(mutex_);
    events_.emplace(monotonicTime, std::move(event));
}

void FakeClock::scheduleAfter(double seconds, std::function<void()> event) {
    std::lock_guard lock(mutex_);
    events_.emplace(monotonic_ + seconds, std::move(event));
}

int FakeClock::sleepCount() const {
    std::lock_guard lock(mutex_);
    return sleeps_;
}

void FakeClock::advanceTo(double target) {
    std::unique_lock lock(mutex_);
    // Events may schedule further events; each is taken out before it runs.
    while (!events_.empty() && events_.begin()->first <= target) {
        auto node = events_.extract(events_.begin());
        if (node.key() > monotonic_) {
            monotonic_ = node.key();
        }
        lock.unlock();
        node.mapped()();
        lock.lock();
    }
    if (target > monotonic_) {
        monotonic_ = target;
    }
}

} // namespace kestrio::Platform
