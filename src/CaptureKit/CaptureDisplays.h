#pragma once

#include "Platform/ScreenCapture.h"
#include "Platform/WindowServer.h"
#include "Json/Json.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Displays and windows as the capture tools show them to the agent.
namespace kestrio::CaptureTools {

struct DisplayInfo {
    Platform::CaptureDisplay display;
    std::string name;
};

// The content's displays in its order, each named as the user sees it (the later name of two displays
// with one number), or "Display <number>".
std::vector<DisplayInfo> displayInfos(const Platform::ShareableContent& content);

// The name of the display holding the largest part of the window (the earlier display on a tie);
// nothing when no display holds any of it.
std::optional<std::string> displayName(const Platform::CaptureWindow& window,
                                       const std::vector<DisplayInfo>& displays);

// Each window's opacity as the window server reports it (the later entry wins for a repeated number);
// empty when there is no server or it gives no list.
std::map<std::uint32_t, double> windowAlphas(const Platform::WindowServer* windowServer);

// A suggested screenshot_app_window call: the bundle id, and the window title unless it is empty, as
// literals the agent can paste back.
std::string screenshotCallExample(std::string_view bundleId, std::string_view windowTitle);

// {"x", "y", "width", "height"}: the frame in points, each cut toward zero to an integer (saturating; 0
// for a value that is not a number).
Json::Value frameObject(const Platform::Rect& frame);

} // namespace kestrio::CaptureTools
