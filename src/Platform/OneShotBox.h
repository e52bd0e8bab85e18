#pragma once

#include "Platform/Clock.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>
#include <utility>

namespace kestrio::Platform {

// The one answer of one asynchronous request: a value, an error, both or neither. The request's
// completion writes it at most once (a second answer is dropped); the waiter reads it only after
// seeing it delivered in time, and after giving up it cancels the box so that a late answer is
// dropped unread. Waiter and completion each hold the box through a shared_ptr, so whichever finishes
// last frees it: a completion that comes after the waiter gave up (or never comes) touches nothing
// that is gone. deliver, isDelivered and cancel may be called from any thread.
template <typename Value, typename Error> class OneShotBox {
public:
    void deliver(std::optional<Value> value, std::optional<Error> error) {
        if (cancelled_.load()) {
            return;
        }
        std::lock_guard lock(mutex_);
        if (delivered_) {
            return;
        }
        value_ = std::move(value);
        error_ = std::move(error);
        delivered_ = true;
    }

    bool isDelivered() const {
        std::lock_guard lock(mutex_);
        return delivered_;
    }

    void cancel() { cancelled_.store(true); }

    // Only after the answer was seen delivered.
    std::optional<Value>& value() { return value_; }
    std::optional<Error>& error() { return error_; }

private:
    mutable std::mutex mutex_;
    std::atomic<bool> cancelled_{false};
    bool delivered_ = false;
    std::optional<Value> value_;
    std::optional<Error> error_;
};

// How often a waiter looks into its box: small beside any request, and free on virtual time.
inline constexpr double oneShotPollSeconds = 0.002;
// Far beyond any wait the tools ask for; keeps the deadline arithmetic finite.
inline constexpr double oneShotLongestWaitSeconds = 1e7;

// Waits on the clock until the box holds its answer or `timeoutSeconds` are up (a negative or NaN
// timeout does not wait); whether the answer came in time. A box that times out is cancelled.
template <typename Value, typename Error>
bool awaitDelivery(OneShotBox<Value, Error>& box, Clock& clock, double timeoutSeconds) {
    const double bounded =
        std::isnan(timeoutSeconds) ? 0.0 : std::clamp(timeoutSeconds, 0.0, oneShotLongestWaitSeconds);
    const double deadline = clock.monotonicNow() + bounded;
    while (!box.isDelivered()) {
        const double left = deadline - clock.monotonicNow();
        if (!(left > 0)) {
            if (box.isDelivered()) {
                break;
            }
            box.cancel();
            return false;
        }
        clock.sleepFor(std::min(oneShotPollSeconds, left));
    }
    return true;
}

} // namespace kestrio::Platform
