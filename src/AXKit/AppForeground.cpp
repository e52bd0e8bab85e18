/*
 * Brings an app to the front before input is posted: looks the pid up in the workspace, activates
 * that app, then pauses on the platform clock.
 */
#include "AXKit/AppForeground.h"

namespace kestrio::AppForeground {

void bringForward(const Platform::Services& platform, std::optional<std::int32_t> pid, double pauseSeconds) {
    if (!pid || !platform.workspace || !platform.appActivation) {
        return;
    }
    const std::optional<Platform::RunningApplication> app = platform.workspace->applicationForPid(*pid);
    if (!app) {
        return;
    }
    platform.appActivation->activate(*app);
    platform.clock->sleepFor(pauseSeconds);
}

} // namespace kestrio::AppForeground
