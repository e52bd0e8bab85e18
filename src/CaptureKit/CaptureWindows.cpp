/*
 * Narrows the capture service's windows to the app windows a tool asked for, and orders them for
 * display. candidateWindows keeps the content's order. sortWindows then reorders the list in
 * place, building one SortKey per window before a stable sort.
 */
#include "CaptureKit/CaptureWindows.h"

#include "CaptureKit/CaptureArguments.h"
#include "Text/Text.h"

#include <algorithm>

namespace kestrio::CaptureTools {

namespace {

// What a window sorts by, worked out once per window.
struct SortKey {
    bool offScreen = false;
    std::string appName;
    std::string title;
    // The defaulted comparison goes member by member in declaration order, and false sorts before
    // true, so on-screen windows lead.
    auto operator<=>(const SortKey&) const = default;
};

} // namespace

std::vector<Platform::CaptureWindow> candidateWindows(const std::vector<Platform::CaptureWindow>& windows,
                                                      const std::map<std::uint32_t, double>& alphas,
                                                      const WindowFilter& filter) {
    // Either wildcard skips the title test entirely, so untitled windows are kept too.
    const bool anyTitle = filter.windowMatch.empty() || filter.windowMatch == "*";
    std::vector<Platform::CaptureWindow> kept;
    for (const Platform::CaptureWindow& window : windows) {
        if (window.windowLayer != 0 || !window.owningApplication) {
            continue;
        }
        if (const auto alpha = alphas.find(window.windowId);
            filter.excludeZeroAlpha && alpha != alphas.end() && !(alpha->second > 0)) {
            continue;
        }
        const Platform::CaptureApplication& app = *window.owningApplication;
        if (!appMatches(filter.appMatch, app.applicationName, app.bundleIdentifier, app.processId)) {
            continue;
        }
        // A window without a title is matched as "", which only the wildcards accept.
        if (!anyTitle && !containsIgnoringCase(window.title.value_or(""), filter.windowMatch)) {
            continue;
        }
        kept.push_back(window);
    }
    return kept;
}

void sortWindows(std::vector<Platform::CaptureWindow>& windows, WindowOrder order) {
    std::vector<std::pair<SortKey, Platform::CaptureWindow>> keyed;
    keyed.reserve(windows.size());
    for (Platform::CaptureWindow& window : windows) {
        SortKey key{!window.isOnScreen,
                    Text::nfc(window.owningApplication ? window.owningApplication->applicationName : ""),
                    order == WindowOrder::byAppThenTitle ? Text::nfc(window.title.value_or("")) : ""};
        // Windows are moved into the pairs, which is why the vector is cleared before being
        // refilled.
        keyed.emplace_back(std::move(key), std::move(window));
    }
    // UTF-8 in byte order is code-point order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    windows.clear();
    for (auto& [key, window] : keyed) {
        windows.push_back(std::move(window));
    }
}

} // namespace kestrio::CaptureTools
