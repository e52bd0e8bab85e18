#pragma once

#include "Platform/Simulated/FakeClock.h"
#include "Platform/WindowServer.h"

#include <map>
#include <memory>
#include <mutex>

namespace kestrio::TestSupport {

// The person at the machine as the window server's idle times show them, on virtual time: away by
// default (their last input an hour before the fixture was made), acting now or at virtual times the
// test scripts. Input the system posts itself reaches the same record, as on a real machine.
class ScriptedHuman final : public Platform::WindowServer {
public:
    static constexpr double awaySeconds = 3600;

    explicit ScriptedHuman(std::shared_ptr<Platform::FakeClock> clock)
        : clock_(std::move(clock)), awayAt_(clock_->monotonicNow() - awaySeconds) {}

    void moveMouse() { recordEvent(Platform::EventType::mouseMoved); }
    void type() { recordEvent(Platform::EventType::keyDown); }
    void moveMouseAfter(double seconds) {
        clock_->scheduleAfter(seconds, [this] { moveMouse(); });
    }
    // A key press now and then every `every` seconds until `duration` has passed.
    void keepTypingFor(double duration, double every = 1.0) {
        type();
        for (double at = every; at <= duration; at += every) {
            clock_->scheduleAfter(at, [this] { type(); });
        }
    }
    // An event of this type arrives now (the human's, or one the system posted).
    void recordEvent(int eventType) {
        std::lock_guard lock(mutex_);
        lastAt_[eventType] = clock_->monotonicNow();
    }

    double secondsSinceLastEvent(int eventType) const override {
        std::lock_guard lock(mutex_);
        const auto found = lastAt_.find(eventType);
        return clock_->monotonicNow() - (found == lastAt_.end() ? awayAt_ : found->second);
    }
    std::optional<std::vector<Platform::WindowInfo>> windowList(Platform::WindowListOption) const override {
        return std::vector<Platform::WindowInfo>{};
    }

private:
    std::shared_ptr<Platform::FakeClock> clock_;
    const double awayAt_;
    mutable std::mutex mutex_;
    std::map<int, double> lastAt_;
};

} // namespace kestrio::TestSupport
