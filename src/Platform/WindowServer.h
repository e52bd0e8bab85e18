#pragma once

#include "Platform/EventType.h"
#include "Platform/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrio::Platform {

// One entry of the window list. Fields the server did not report are absent, as in the raw list.
struct WindowInfo {
    std::optional<std::int32_t> ownerPid;
    std::uint32_t windowId = 0;
    std::optional<std::string> ownerName;
    std::optional<std::string> title;
    Rect frame;
    int layer = 0;
    double alpha = 1.0;
    bool onScreen = true;
};

enum class WindowListOption {
    all,          // every window, off-screen and minimised ones included
    onScreenOnly, // windows currently shown
};

// The session's window server: when input last arrived, and which windows exist. Any thread may call it
// while others do; each call reads the session at one instant (the simulated one under the desktop's
// lock).
class WindowServer {
public:
    virtual ~WindowServer() = default;

    // Seconds since the last event of this type in the combined session state (user and posted
    // events alike). Raw: may be anything a broken source answers, NaN included.
    virtual double secondsSinceLastEvent(int eventType) const = 0;

    // The window list, front to back; nothing when the server gives no answer.
    virtual std::optional<std::vector<WindowInfo>> windowList(WindowListOption option) const = 0;
};

} // namespace kestrio::Platform
