#pragma once

#include "InputKit/SyntheticInput.h"
#include "Platform/Simulated/FakeClock.h"
#include "Platform/WindowServer.h"
#include "Support/FakeEventPoster.h"
#include "Support/FakePasteboard.h"

#include <memory>
#include <optional>
#include <vector>

namespace kestrio::TestSupport {

// Synthetic input over a recording poster, a fake pasteboard and an activity monitor, on virtual time.
struct InputRig {
    // The window server's idle readings: the newest event of one group happened just now, the other
    // group's long ago. The monitor then takes the newest input for its own exactly when input of that
    // group's kind was reported to it.
    class IdleSource final : public Platform::WindowServer {
    public:
        ActivityMonitor::SyntheticKind justNow = ActivityMonitor::SyntheticKind::mouse;

        double secondsSinceLastEvent(int eventType) const override {
            const bool keyboardType =
                eventType == Platform::EventType::keyDown || eventType == Platform::EventType::flagsChanged;
            return keyboardType == (justNow == ActivityMonitor::SyntheticKind::keyboard) ? 0 : 1000;
        }
        std::optional<std::vector<Platform::WindowInfo>>
        windowList(Platform::WindowListOption) const override {
            return std::nullopt;
        }
    };

    std::shared_ptr<Platform::FakeClock> clock = std::make_shared<Platform::FakeClock>(1000.0);
    std::shared_ptr<IdleSource> idle = std::make_shared<IdleSource>();
    FakeEventPoster poster;
    FakePasteboard pasteboard;
    ActivityMonitor monitor{idle, clock};
    SyntheticInput input{*clock, poster, pasteboard, monitor};

    // Whether input of this kind was reported to the monitor (just now).
    bool reported(ActivityMonitor::SyntheticKind kind) {
        idle->justNow = kind;
        return monitor.snapshot().mayReflectOwnInput;
    }
    // Virtual seconds since the rig was made.
    double elapsed() const { return clock->monotonicNow() - 1000.0; }
};

} // namespace kestrio::TestSupport
