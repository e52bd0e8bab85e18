#pragma once

#include "Platform/Simulated/FakeClock.h"
#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedHuman.h"
#include "Platform/WindowServer.h"

#include <memory>

namespace kestrio::TestSupport {

// The person at the machine as the window server's idle times show them, on virtual time: the person
// of a bare simulated desktop, away by default (their last input an hour before the fixture was made),
// acting now or at virtual times the test scripts. Input the system posts itself reaches the same
// record, as on a real machine.
class ScriptedHuman final : public Platform::WindowServer {
public:
    static constexpr double awaySeconds = Platform::SimulatedDesktop::humanAwaySeconds;

    explicit ScriptedHuman(std::shared_ptr<Platform::FakeClock> clock)
        : desktop_(std::make_shared<Platform::SimulatedDesktop>(clock)), person_(desktop_, clock) {}

    void moveMouse() { person_.moveMouse(somewhere); }
    void type() { person_.pressKey(Platform::SimulatedHuman::silentKey); }
    void moveMouseAfter(double seconds) {
        person_.after(seconds, [](const Platform::SimulatedHuman& person) { person.moveMouse(somewhere); });
    }
    // A key press now and then every `every` seconds until `duration` has passed.
    void keepTypingFor(double duration, double every = 1.0) { person_.keepTypingFor(duration, every); }
    // An event of this type the system posted arrives now.
    void recordEvent(int eventType) { desktop_->recordInput(eventType, true); }

    double secondsSinceLastEvent(int eventType) const override {
        return desktop_->secondsSinceLastEvent(eventType);
    }
    std::optional<std::vector<Platform::WindowInfo>> windowList(Platform::WindowListOption) const override {
        return std::vector<Platform::WindowInfo>{};
    }

private:
    static constexpr Platform::Point somewhere{200, 200};

    std::shared_ptr<Platform::SimulatedDesktop> desktop_;
    Platform::SimulatedHuman person_;
};

} // namespace kestrio::TestSupport
