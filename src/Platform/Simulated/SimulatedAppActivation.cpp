/*
 * Reports the frontmost app and brings an app forward by asking the shared SimulatedDesktop: the
 * frontmost pid becomes a workspace record, and activation matches a record to a running app by
 * identity.
 */
#include "Platform/Simulated/SimulatedAppActivation.h"

#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedWorkspace.h"

namespace kestrio::Platform {

std::optional<RunningApplication> SimulatedAppActivation::frontmostApplication() const {
    const std::optional<std::int32_t> pid = desktop_->frontmostPid();
    return pid ? SimulatedWorkspace(desktop_).applicationForPid(*pid) : std::nullopt;
}

bool SimulatedAppActivation::activate(const RunningApplication& app) {
    // The first running app with that identity wins.
    for (const SimulatedApp& running : desktop_->runningApps()) {
        if (running.identity == app.identity) {
            return desktop_->activate(running.pid);
        }
    }
    return false;
}

} // namespace kestrio::Platform
