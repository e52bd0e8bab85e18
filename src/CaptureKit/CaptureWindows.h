#pragma once

#include "Platform/ScreenCapture.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Which windows the window tools list or capture, and in what order.
namespace kestrio::CaptureTools {

struct WindowFilter {
    std::string appMatch;    // as appMatches reads it
    std::string windowMatch; // a title substring, any case; "" and "*" keep every title
    bool excludeZeroAlpha = true;
};

// The content's windows, in its order, that are app windows (layer 0, with an owning app), not fully
// transparent when that is excluded (a window the alpha map lacks stays), of a matching app and with a
// matching title.
std::vector<Platform::CaptureWindow> candidateWindows(const std::vector<Platform::CaptureWindow>& windows,
                                                      const std::map<std::uint32_t, double>& alphas,
                                                      const WindowFilter& filter);

// Sorts stably: windows on screen first, then by app name, then (when asked) by title, each compared by
// code points after canonical composition (capitals before small letters; absent counts as empty).
enum class WindowOrder { byAppThenTitle, byApp };
void sortWindows(std::vector<Platform::CaptureWindow>& windows, WindowOrder order);

} // namespace kestrio::CaptureTools
