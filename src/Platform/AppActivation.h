#pragma once

#include "Platform/Workspace.h"

#include <optional>

namespace kestrio::Platform {

// Which app is in front, and bringing one back there. Any thread.
class AppActivation {
public:
    virtual ~AppActivation() = default;

    // The app that receives the user's key presses; nothing when no app is in front.
    virtual std::optional<RunningApplication> frontmostApplication() const = 0;
    // Brings the app (found by its identity) to the front; false when the app has ended or refuses.
    virtual bool activate(const RunningApplication& app) = 0;
};

} // namespace kestrio::Platform
