/*
 * Prepares displays and windows for the agent's view. displayInfos names each display of the
 * shareable content. displayName then uses those entries to pick the display that overlaps a
 * window most, by area. windowAlphas reads opacities from the window server for filtering.
 * frameObject and screenshotCallExample format frames and suggested calls as JSON and literal
 * text.
 */
#include "CaptureKit/CaptureDisplays.h"

#include "KestrioMCPCore/ToolKit/JSONText.h"
#include "KestrioMCPCore/ToolKit/UntrustedNumeric.h"

#include <algorithm>

namespace kestrio::CaptureTools {

namespace {

// The area two frames share; 0 when they do not overlap, NaN when either is not a number.
double overlapArea(const Platform::Rect& a, const Platform::Rect& b) {
    // The overlap's edges are the inner edges of the two frames: a at x 0 width 100 and b at x 50
    // width 100 give left 50 and right 100, so a width of 50.
    const double left = std::max(a.origin.x, b.origin.x);
    const double right = std::min(a.origin.x + a.size.width, b.origin.x + b.size.width);
    const double top = std::max(a.origin.y, b.origin.y);
    const double bottom = std::min(a.origin.y + a.size.height, b.origin.y + b.size.height);
    // Frames that only touch (right equal to left) count as not overlapping; a NaN edge fails both
    // tests and reaches the product.
    if (right <= left || bottom <= top) {
        return 0;
    }
    return (right - left) * (bottom - top);
}

} // namespace

std::vector<DisplayInfo> displayInfos(const Platform::ShareableContent& content) {
    // Names by display number, as screens report them: of two with one number, the later one's counts.
    std::map<std::uint32_t, std::string> names;
    for (const Platform::CaptureDisplay& display : content.displays) {
        if (display.name) {
            names[display.displayId] = *display.name;
        }
    }
    std::vector<DisplayInfo> infos;
    // A second pass lets a display take the final name for its number even when a later entry
    // supplied that name.
    for (const Platform::CaptureDisplay& display : content.displays) {
        const auto name = names.find(display.displayId);
        infos.push_back(
            {display, name != names.end() ? name->second : "Display " + std::to_string(display.displayId)});
    }
    return infos;
}

std::optional<std::string> displayName(const Platform::CaptureWindow& window,
                                       const std::vector<DisplayInfo>& displays) {
    const DisplayInfo* best = nullptr;
    // Starting at 0 with a strict comparison means zero or NaN areas never win, and an equal later
    // area never displaces the earlier display.
    double bestArea = 0;
    for (const DisplayInfo& info : displays) {
        const double area = overlapArea(window.frame, info.display.frame);
        if (area > bestArea) {
            best = &info;
            bestArea = area;
        }
    }
    // The chosen name is copied out, so the pointer into `displays` does not outlive the call.
    return best != nullptr ? std::optional(best->name) : std::nullopt;
}

std::map<std::uint32_t, double> windowAlphas(const Platform::WindowServer* windowServer) {
    std::map<std::uint32_t, double> alphas;
    if (windowServer == nullptr) {
        return alphas;
    }
    for (const Platform::WindowInfo& window : windowServer->windowList(Platform::WindowListOption::all)
                                                  .value_or(std::vector<Platform::WindowInfo>())) {
        alphas[window.windowId] = window.alpha;
    }
    return alphas;
}

std::string screenshotCallExample(std::string_view bundleId, std::string_view windowTitle) {
    std::string call = "screenshot_app_window(appMatch: " + JSONText::quotedLiteral(bundleId);
    // For a bundle id with an empty title only appMatch appears, so the call has a single
    // argument.
    if (!windowTitle.empty()) {
        call += ", windowMatch: " + JSONText::quotedLiteral(windowTitle);
    }
    return call + ")";
}

Json::Value frameObject(const Platform::Rect& frame) {
    // A coordinate toInt cannot turn into an integer becomes 0.
    const auto whole = [](double value) { return UntrustedNumeric::toInt(value).value_or(0); };
    return {{"x", whole(frame.origin.x)},
            {"y", whole(frame.origin.y)},
            {"width", whole(frame.size.width)},
            {"height", whole(frame.size.height)}};
}

} // namespace kestrio::CaptureTools
