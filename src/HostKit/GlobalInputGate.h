#pragma once

#include <atomic>

namespace kestrio {

// The one lock of a process that tools driving the mouse and keyboard take, so that no two connections
// drive input at the same time. It never blocks: a waiting tool retries. Any thread may release it;
// every user takes and releases it within one call. The host makes one and hands it to every wrapper
// and to its retirement check.
class GlobalInputGate {
public:
    // True when the gate was free and is now held by the caller.
    bool tryAcquire() { return !held_.test_and_set(std::memory_order_acquire); }
    void release() { held_.clear(std::memory_order_release); }

private:
    std::atomic_flag held_; // clear at construction
};

} // namespace kestrio
