#pragma once

#include "InputKit/SyntheticInput.h"
#include "Platform/Simulated/FakeClock.h"
#include "Support/FakeEventPoster.h"
#include "Support/FakePasteboard.h"
#include "Support/FakeWindowServer.h"

#include <memory>
#include <optional>
#include <vector>

namespace kestrio::TestSupport {

// Synthetic input over a recording poster, a fake pasteboard and an activity monitor, on virtual time.
struct InputRig {
    std::shared_ptr<Platform::FakeClock> clock = std::make_shared<Platform::FakeClock>(1000.0);
    std::shared_ptr<FakeWindowServer> windowServer = std::make_shared<FakeWindowServer>(clock);
    FakeEventPoster poster;
    FakePasteboard pasteboard;
    ActivityMonitor monitor{windowServer, clock};
    SyntheticInput input{*clock, poster, pasteboard, monitor};

    // Whether input of this kind was reported to the monitor (just now): the window server says the
    // newest event of that kind's group happened just now, the other group's long ago, and the monitor
    // takes the newest input for its own exactly when input of that kind was reported to it.
    bool reported(ActivityMonitor::SyntheticKind kind) {
        const bool keyboard = kind == ActivityMonitor::SyntheticKind::keyboard;
        const double keyboardIdle = keyboard ? 0 : 1000;
        windowServer->setIdle({{Platform::EventType::keyDown, keyboardIdle},
                               {Platform::EventType::flagsChanged, keyboardIdle}});
        windowServer->setIdleOtherwise(keyboard ? 1000 : 0);
        return monitor.snapshot().mayReflectOwnInput;
    }
    // Virtual seconds since the rig was made.
    double elapsed() const { return clock->monotonicNow() - 1000.0; }
};

} // namespace kestrio::TestSupport
