#pragma once

#include "AXKit/AXElement.h"
#include "Platform/Deadline.h"
#include "Platform/Simulated/FakeClock.h"
#include "Platform/Simulated/SimulatedAccessibility.h"
#include "Platform/Simulated/SimulatedNodeBuilder.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kestrio::TestSupport {

// A simulated session for one test: a virtual clock, the accessibility backend on it (its call log on)
// and one running app, with the usual elements written in a line each:
//
//     SimulatedAppBuilder fixture;
//     auto window = fixture.window("Main");
//     auto ok = fixture.button(window, "OK");
class SimulatedAppBuilder {
public:
    explicit SimulatedAppBuilder(std::int32_t pid = 4242, std::string name = "Fixture");

    Platform::FakeClock& clock() const { return *clock_; }
    const std::shared_ptr<Platform::FakeClock>& sharedClock() const { return clock_; }
    Platform::SimulatedAccessibility& ax() const { return *ax_; }
    const std::shared_ptr<Platform::SimulatedAccessibility>& sharedAx() const { return ax_; }
    std::int32_t pid() const { return pid_; }

    Platform::SimulatedNodeBuilder app() const;
    // Another running app in the same session.
    Platform::SimulatedNodeBuilder addApp(std::int32_t pid, std::string name) const;
    Platform::SimulatedNodeBuilder node(Platform::SimulatedNodeId id) const { return {*ax_, id}; }
    Platform::AXHandle handle(Platform::SimulatedNodeId id) const { return ax_->handle(id); }

    // A standard window of the app, raisable and movable.
    Platform::SimulatedNodeBuilder window(std::string title,
                                          Platform::Rect frame = {{100, 100}, {640, 480}}) const;
    Platform::SimulatedNodeBuilder button(Platform::SimulatedNodeBuilder parent, std::string title,
                                          Platform::Rect frame = {{120, 140}, {80, 24}}) const;
    Platform::SimulatedNodeBuilder textField(Platform::SimulatedNodeBuilder parent, std::string text,
                                             Platform::Rect frame = {{120, 180}, {200, 22}}) const;
    Platform::SimulatedNodeBuilder staticText(Platform::SimulatedNodeBuilder parent, std::string text) const;

    // The session as the element layer reads it (written here, so only the tests that call these link
    // the element layer).
    AXElement element(Platform::SimulatedNodeId id) const { return AXElement(*ax_, ax_->handle(id)); }
    AXElement appElement() const { return AXElement::application(*ax_, pid_); }
    // A deadline `seconds` from now on the session's clock.
    Platform::Deadline in(double seconds) const { return Platform::Deadline(*clock_, seconds); }

private:
    std::shared_ptr<Platform::FakeClock> clock_;
    std::shared_ptr<Platform::SimulatedAccessibility> ax_;
    std::int32_t pid_;
    Platform::SimulatedNodeId app_;
};

} // namespace kestrio::TestSupport
