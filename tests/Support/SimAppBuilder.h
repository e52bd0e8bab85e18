#pragma once

#include "Platform/Sim/FakeClock.h"
#include "Platform/Sim/SimAccessibility.h"
#include "Platform/Sim/SimNodeBuilder.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kestrio::Testing {

// A simulated session for one test: a virtual clock, the accessibility backend on it and one running
// app, with the usual elements written in a line each:
//
//     SimAppBuilder fixture;
//     auto window = fixture.window("Main");
//     auto ok = fixture.button(window, "OK");
class SimAppBuilder {
public:
    explicit SimAppBuilder(std::int32_t pid = 4242, std::string name = "Fixture");

    Platform::FakeClock& clock() const { return *clock_; }
    const std::shared_ptr<Platform::FakeClock>& sharedClock() const { return clock_; }
    Platform::SimAccessibility& ax() const { return *ax_; }
    const std::shared_ptr<Platform::SimAccessibility>& sharedAx() const { return ax_; }
    std::int32_t pid() const { return pid_; }

    Platform::SimNodeBuilder app() const;
    // Another running app in the same session.
    Platform::SimNodeBuilder addApp(std::int32_t pid, std::string name) const;
    Platform::SimNodeBuilder node(Platform::SimNodeId id) const { return {*ax_, id}; }
    Platform::AXHandle handle(Platform::SimNodeId id) const { return ax_->handle(id); }

    // A standard window of the app, raisable and movable.
    Platform::SimNodeBuilder window(std::string title, Platform::Rect frame = {{100, 100}, {640, 480}}) const;
    Platform::SimNodeBuilder button(Platform::SimNodeBuilder parent, std::string title,
                                    Platform::Rect frame = {{120, 140}, {80, 24}}) const;
    Platform::SimNodeBuilder textField(Platform::SimNodeBuilder parent, std::string text,
                                       Platform::Rect frame = {{120, 180}, {200, 22}}) const;
    Platform::SimNodeBuilder staticText(Platform::SimNodeBuilder parent, std::string text) const;

private:
    std::shared_ptr<Platform::FakeClock> clock_;
    std::shared_ptr<Platform::SimAccessibility> ax_;
    std::int32_t pid_;
    Platform::SimNodeId app_;
};

} // namespace kestrio::Testing
