#pragma once

#include "Platform/EventType.h"
#include "Platform/Simulated/FakeClock.h"
#include "Support/FakeWindowServer.h"

#include <memory>

namespace kestrio::TestSupport {

// The person at the machine, as the window server's idle times show them, on virtual time: away (no
// input for long) until the test has them act, now or at virtual times it scripts.
class ScriptedHuman {
public:
    ScriptedHuman(std::shared_ptr<Platform::FakeClock> clock, std::shared_ptr<FakeWindowServer> windowServer)
        : clock_(std::move(clock)), windowServer_(std::move(windowServer)) {}

    void moveMouse() { windowServer_->recordEvent(Platform::EventType::mouseMoved); }
    void type() { windowServer_->recordEvent(Platform::EventType::keyDown); }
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

private:
    std::shared_ptr<Platform::FakeClock> clock_;
    std::shared_ptr<FakeWindowServer> windowServer_;
};

} // namespace kestrio::TestSupport
