#include "Platform/Simulated/SimulatedWindowServer.h"

#include "Platform/Simulated/SimulatedDesktop.h"

namespace kestrio::Platform {

double SimulatedWindowServer::secondsSinceLastEvent(int eventType) const {
    return desktop_->secondsSinceLastEvent(eventType);
}

std::optional<std::vector<WindowInfo>> SimulatedWindowServer::windowList(WindowListOption option) const {
    const auto lock = desktop_->lock();
    std::vector<WindowInfo> list;
    for (const SimulatedWindow& window : desktop_->windows()) {
        if (option == WindowListOption::onScreenOnly && !window.onScreen) {
            continue;
        }
        WindowInfo info;
        info.ownerPid = window.ownerPid;
        info.windowId = window.windowId;
        if (const auto app = desktop_->appForPid(window.ownerPid)) {
            info.ownerName = app->name;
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
