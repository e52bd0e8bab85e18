/*
 * Serves the window-server queries from a shared simulated desktop. Idle times are passed straight
 * to the desktop. The window list is built from one copy of the desktop's session, so a single
 * call sees one consistent set of windows and apps.
 */
#include "Platform/Simulated/SimulatedWindowServer.h"

#include "Platform/Simulated/SimulatedDesktop.h"

#include <algorithm>

namespace kestrio::Platform {

double SimulatedWindowServer::secondsSinceLastEvent(int eventType) const {
    return desktop_->secondsSinceLastEvent(eventType);
}

// Reads a single session copy so that the windows and the apps used for owner names come from the
// same instant. Entries keep the session's window order. With `all`, no window is skipped. This
// code always returns a list, which may be empty, and never nothing.
std::optional<std::vector<WindowInfo>> SimulatedWindowServer::windowList(WindowListOption option) const {
    const SimulatedDesktop::Session session = desktop_->session();
    std::vector<WindowInfo> list;
    for (const SimulatedWindow& window : session.windows) {
        if (option == WindowListOption::onScreenOnly && !window.onScreen) {
            continue;
        }
        WindowInfo info;
        info.ownerPid = window.ownerPid;
        info.windowId = window.windowId;
        // The owner name comes from the session app whose pid equals the window's owner pid. When
        // no app matches, for example a window owned by pid 0 with no such app, `ownerName` stays
        // absent.
        const auto owner = std::find_if(session.apps.begin(), session.apps.end(),
                                        [&](const SimulatedApp& app) { return app.pid == window.ownerPid; });
        if (owner != session.apps.end()) {
            info.ownerName = owner->name;
        }
        info.title = window.title;
        info.frame = window.frame;
        info.layer = window.layer;
        info.alpha = window.alpha;
        info.onScreen = window.onScreen;
        list.push_back(std::move(info));
    }
    return list;
}

} // namespace kestrio::Platform
