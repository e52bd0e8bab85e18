#pragma once

#include "Platform/Simulated/FakeClock.h"
#include "Platform/WindowServer.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kestrio::TestSupport {

// A window server a test writes: the window list (front to back, or no answer at all) and the idle
// time of each event type. A type's idle time is the one set for it; else, on a server with a clock,
// the virtual time since the event of that type last recorded; else the idle time of every other
// type (1000 s: long ago).
class FakeWindowServer final : public Platform::WindowServer {
public:
    explicit FakeWindowServer(std::shared_ptr<Platform::FakeClock> clock = nullptr)
        : clock_(std::move(clock)) {}

    // A window of `ownerPid`, shown or not, listed after the ones before it.
    void addWindow(std::int32_t ownerPid, bool onScreen = true) {
        Platform::WindowInfo window;
        window.ownerPid = ownerPid;
        window.onScreen = onScreen;
        std::lock_guard lock(mutex_);
        window.windowId = static_cast<std::uint32_t>(windows_.size() + 1);
        windows_.push_back(std::move(window));
    }
    // A window exactly as the server is to list it.
    void addWindow(Platform::WindowInfo window) {
        std::lock_guard lock(mutex_);
        windows_.push_back(std::move(window));
    }
    // The server answers no list at all (until told otherwise).
    void failWindowList(bool failing = true) {
        std::lock_guard lock(mutex_);
        answers_ = !failing;
    }
    // The option of every list asked for, in order.
    std::vector<Platform::WindowListOption> listRequests() const {
        std::lock_guard lock(mutex_);
        return listRequests_;
    }

    void setIdle(int eventType, double seconds) {
        std::lock_guard lock(mutex_);
        idle_[eventType] = seconds;
        eventAt_.erase(eventType);
    }
    // These idle times, in place of every one set before.
    void setIdle(std::map<int, double> secondsByType) {
        std::lock_guard lock(mutex_);
        idle_ = std::move(secondsByType);
        eventAt_.clear();
    }
    void setIdleOtherwise(double seconds) {
        std::lock_guard lock(mutex_);
        otherwise_ = seconds;
    }
    // An event of this type arrives now (the user's, or one the system posted): its idle time counts
    // up on the clock from here.
    void recordEvent(int eventType) {
        if (!clock_) {
            ADD_FAILURE() << "recording an event needs a server with a clock";
            return;
        }
        const double now = clock_->monotonicNow();
        std::lock_guard lock(mutex_);
        idle_.erase(eventType);
        eventAt_[eventType] = now;
    }

    double secondsSinceLastEvent(int eventType) const override {
        std::lock_guard lock(mutex_);
        if (const auto set = idle_.find(eventType); set != idle_.end()) {
            return set->second;
        }
        if (const auto event = eventAt_.find(eventType); event != eventAt_.end()) {
            return clock_->monotonicNow() - event->second;
        }
        return otherwise_;
    }

    std::optional<std::vector<Platform::WindowInfo>>
    windowList(Platform::WindowListOption option) const override {
        std::lock_guard lock(mutex_);
        listRequests_.push_back(option);
        if (!answers_) {
            return std::nullopt;
        }
        std::vector<Platform::WindowInfo> listed;
        for (const Platform::WindowInfo& window : windows_) {
            if (window.onScreen || option == Platform::WindowListOption::all) {
                listed.push_back(window);
            }
        }
        return listed;
    }

private:
    const std::shared_ptr<Platform::FakeClock> clock_;
    mutable std::mutex mutex_;
    std::vector<Platform::WindowInfo> windows_;
    bool answers_ = true;
    mutable std::vector<Platform::WindowListOption> listRequests_;
    std::map<int, double> idle_;
    std::map<int, double> eventAt_; // monotonic
    double otherwise_ = 1000;
};

} // namespace kestrio::TestSupport
