#pragma once

#include "Platform/WindowServer.h"

#include <mutex>
#include <optional>
#include <vector>

namespace kestrio::TestSupport {

// A window server whose window list a test writes; idle times are always zero.
class FakeWindowServer final : public Platform::WindowServer {
public:
    // A window of `ownerPid`, shown or not; the list keeps the order of the calls (front to back).
    void addWindow(std::int32_t ownerPid, bool onScreen = true) {
        std::lock_guard lock(mutex_);
        Platform::WindowInfo window;
        window.ownerPid = ownerPid;
        window.windowId = static_cast<std::uint32_t>(windows_.size() + 1);
        window.onScreen = onScreen;
        windows_.push_back(std::move(window));
    }
    // The server answers no list at all.
    void failWindowList() {
        std::lock_guard lock(mutex_);
        answers_ = false;
    }

    double secondsSinceLastEvent(int) const override { return 0; }

    std::optional<std::vector<Platform::WindowInfo>>
    windowList(Platform::WindowListOption option) const override {
        std::lock_guard lock(mutex_);
        if (!answers_) {
            return std::nullopt;
        }
        std::vector<Platform::WindowInfo> listed;
        for (const Platform::WindowInfo& window : windows_) {
            if (window.onScreen || option == Platform::WindowListOption::all) {
                listed.push_back(window);
            }
        }
        return listed;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Platform::WindowInfo> windows_;
    bool answers_ = true;
};

} // namespace kestrio::TestSupport
