#pragma once

#include "Platform/EventPoster.h"
#include "Platform/Geometry.h"
#include "Platform/Simulated/FakeClock.h"
#include "Platform/Simulated/SimulatedDesktop.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace kestrio::Platform {

// The person at a simulated desktop, scripted on virtual time. Their input reaches the desktop as the
// person's own (not synthetic): it moves the pointer, presses keys and sets the idle times, now or at
// virtual times of the desktop's clock. Until they act they are away (SimulatedDesktop::humanAwaySeconds).
//
// A small value: copies script the same person. It keeps neither the desktop nor the clock alive (the
// clock keeps the scripted input, the desktop keeps the clock): input scripted for a time after either
// is gone is dropped. Scripted input runs on whichever thread advances the clock past its time.
class SimulatedHuman {
public:
    // F13: a key that types nothing and that no app answers.
    static constexpr std::uint16_t silentKey = 105;

    SimulatedHuman(const std::shared_ptr<SimulatedDesktop>& desktop, const std::shared_ptr<FakeClock>& clock)
        : desktop_(desktop), clock_(clock) {}

    // The mouse moves to the point.
    void moveMouse(Point to) const;
    // A key goes down and up; a key without a character (a bare modifier, a function key) changes
    // nothing on screen.
    void pressKey(std::uint16_t keyCode, std::uint64_t flags = 0) const;

    // Runs `act` when virtual time is `seconds` from now.
    void after(double seconds, std::function<void(const SimulatedHuman&)> act) const;
    // A silent key press now and then every `every` seconds until `duration` has passed: a person busy
    // at the keyboard, changing nothing on screen.
    void keepTypingFor(double duration, double every = 1.0) const;

private:
    void deliver(const InputEvent& event) const;

    std::weak_ptr<SimulatedDesktop> desktop_;
    std::weak_ptr<FakeClock> clock_;
};

} // namespace kestrio::Platform
