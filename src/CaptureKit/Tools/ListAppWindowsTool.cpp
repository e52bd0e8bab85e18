/*
 * Implements list_app_windows. After the permission gate it reads the app matcher and window
 * arguments, fetches the shareable content, filters and sorts its windows, and renders one JSON
 * entry for each plus guidance. Display names come from the content's display list and opacities
 * from the window server, both looked up per window by id. The tool keeps only the permission
 * check and the platform services taken from the context.
 */
#include "CaptureKit/Tools/ListAppWindowsTool.h"

#include "CaptureKit/CaptureArguments.h"
#include "CaptureKit/CaptureDisplays.h"
#include "CaptureKit/CaptureWindows.h"
#include "CaptureKit/SCKCapture.h"
#include "CaptureKit/Tools/CaptureToolParameters.h"
#include "KestrioMCPCore/Guidance/Guidance.h"
#include "KestrioMCPCore/ToolKit/JSONText.h"
#include "KestrioMCPCore/ToolKit/ToolDescriptor.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"

namespace kestrio {

namespace {

constexpr const char* listAppWindowsDescription =
    "List app windows (id, title, app, bundle id, pid, frame, display, onScreen, alpha). "
    "appMatch (REQUIRED): exact pid, or a case-insensitive substring of the bundle id or app name — "
    "\"\" or \"*\" = all apps. "
    "windowMatch: case-insensitive window-title substring — \"\"/\"*\" = all. "
    "onScreenOnly limits to on-screen windows (default true; pass false to include minimized/hidden ones). "
    "excludeZeroAlpha drops fully transparent windows (default true). "
    "Feed matches to screenshot_app_window. "
    "Window titles need Screen Recording.";
constexpr const char* listAppWindowsOnScreenOnlyDescription =
    "Only windows currently on screen (default true).";
constexpr const char* capturePurpose = "capture that window — add performOCR: true to read its text";
constexpr const char* drivePurpose = "drive it instead of capturing it — refs for its controls";
constexpr double listAppWindowsContentTimeoutSeconds = 5;

// The two next calls for the first window listed, when its app has a bundle id.
std::vector<GuidanceVerb> suggestions(const Json::Value& entries) {
    // An empty list or an app without a bundle id gives no suggestions, and Guidance::forListing
    // then receives an empty list.
    if (entries.empty() || entries[0]["bundleId"].get<std::string>().empty()) {
        return {};
    }
    const std::string bundleId = entries[0]["bundleId"].get<std::string>();
    // A window with no title contributes an empty string here, since entries store
    // title.value_or("").
    return {{CaptureTools::screenshotCallExample(bundleId, entries[0]["title"].get<std::string>()),
             capturePurpose},
            {"app(identity: " + JSONText::quotedLiteral(bundleId) + ")", drivePurpose}};
}

} // namespace

ListAppWindowsTool::ListAppWindowsTool(const ToolContext& context,
                                       CaptureTools::ScreenRecordingCheck hasScreenRecording)
    : hasScreenRecording_(std::move(hasScreenRecording)), platform_(context.platform) {}

Json::Value ListAppWindowsTool::descriptor() const {
    // The descriptor is built once on first use and returned by value on each call.
    static const Json::Value descriptor =
        ToolDescriptor::of(toolName, listAppWindowsDescription,
                           CaptureTools::windowMatchingSchema(listAppWindowsOnScreenOnlyDescription));
    return descriptor;
}

std::string ListAppWindowsTool::call(const Json::Value& arguments) const {
    // The gate runs before any argument is read, so a call without the permission gets the fixed
    // text even when its arguments are bad.
    if (!hasScreenRecording_()) {
        return CaptureTools::screenRecordingNotGranted;
    }
    // Unlike screenshot_app_window, the app matcher is read before anything else.
    const auto appMatch = CaptureTools::requiredMatcher(arguments, "appMatch");
    if (const auto error = CaptureTools::matcherError(appMatch, "appMatch")) {
        return *error;
    }
    // Passing true makes on-screen windows the default for this tool; an argument error is
    // returned as the answer text.
    auto read = CaptureTools::windowArguments(arguments, true);
    if (const auto* answer = std::get_if<std::string>(&read)) {
        return *answer;
    }
    CaptureTools::WindowArguments& selection = std::get<CaptureTools::WindowArguments>(read);
    // Only the matcher's text goes into the filter, after its error was ruled out above.
    selection.filter.appMatch = appMatch.text;
    // A missing capture service and content that did not arrive within 5 s both end as
    // capture_unavailable.
    const auto content =
        platform_.screenCapture
            ? SCKCapture::shareableContent(*platform_.screenCapture, *platform_.clock, selection.onScreenOnly,
                                           listAppWindowsContentTimeoutSeconds)
            : std::nullopt;
    if (!content) {
        return CaptureTools::captureUnavailableAnswer();
    }
    const auto displays = CaptureTools::displayInfos(*content);
    // Opacities are looked up once for all windows before filtering, because the filter can drop
    // zero-alpha windows.
    const auto alphas = CaptureTools::windowAlphas(platform_.windowServer.get());
    auto windows = CaptureTools::candidateWindows(content->windows, alphas, selection.filter);
    // Sorting happens before the entries are built, so the first entry, which drives the
    // suggestions, is the first window in app order.
    CaptureTools::sortWindows(windows, CaptureTools::WindowOrder::byApp);

    Json::Value entries = Json::Value::array();
    for (const Platform::CaptureWindow& window : windows) {
        const Platform::CaptureApplication& app = *window.owningApplication;
        Json::Value entry{{"windowId", window.windowId},
                          {"title", window.title.value_or("")},
                          {"appName", app.applicationName},
                          {"bundleId", app.bundleIdentifier},
                          {"pid", app.processId},
                          {"onScreen", window.isOnScreen},
                          {"frame", CaptureTools::frameObject(window.frame)}};
        // "display" and "alpha" are added only when a value is found, so an entry may lack either
        // key.
        if (const auto display = CaptureTools::displayName(window, displays)) {
            entry["display"] = *display;
        }
        if (const auto alpha = alphas.find(window.windowId); alpha != alphas.end()) {
            entry["alpha"] = alpha->second;
        }
        entries.push_back(std::move(entry));
    }
    const Json::Value guidance = Guidance::forListing(suggestions(entries));
    return JSONText::from(Json::Value{{"windows", entries}, {"guidance", guidance}});
}

} // namespace kestrio
