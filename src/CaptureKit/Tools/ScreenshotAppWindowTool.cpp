/*
 * Runs screenshot_app_window. It checks the permission and services, then reads the window, output
 * and appMatch arguments; each reader gives back either a value or a ready answer, and the first
 * answer ends the call. It then fetches the shareable content once, filters and sorts the
 * candidate windows, and cuts them to the output limit. Each kept window gets an identity item in
 * ScreenshotResult, and a capture lambda writes that window's file and optional OCR into the item.
 * The result's text reports how many windows matched against how many were captured.
 */
#include "CaptureKit/Tools/ScreenshotAppWindowTool.h"

#include "CaptureKit/CaptureArguments.h"
#include "CaptureKit/CaptureDisplays.h"
#include "CaptureKit/CaptureWindows.h"
#include "CaptureKit/SCKCapture.h"
#include "CaptureKit/ScreenshotFiles.h"
#include "CaptureKit/ScreenshotResult.h"
#include "CaptureKit/Tools/CaptureToolParameters.h"
#include "KestrioMCPCore/ToolKit/ToolDescriptor.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"

namespace kestrio {

namespace {

constexpr const char* screenshotAppWindowDescription =
    "Screenshot specific app window(s) with ScreenCaptureKit (captures even occluded/off-screen windows). "
    "appMatch (REQUIRED): exact pid, or a case-insensitive substring of the bundle id or app name — "
    "\"\" or \"*\" = all apps. "
    "windowMatch: case-insensitive window-title substring — \"\" or \"*\" = all windows "
    "(on-screen preferred). "
    "onScreenOnly limits to on-screen windows (default false, so minimized/hidden windows still capture). "
    "excludeZeroAlpha drops fully transparent windows (default true). "
    "Optionally OCRs each image. "
    "maxScreenshots caps the count (server cap 10). "
    "Needs Screen Recording.";
constexpr const char* screenshotAppWindowOnScreenOnlyDescription =
    "Only windows currently on screen (default false — minimized/hidden windows capture too).";
constexpr const char* unavailableHowToFix =
    "Could not read the window list (Screen Recording may be denied or the capture service is unavailable).";
constexpr const char* screenshotAppWindowNoMatchHowToFix =
    "No window matched appMatch/windowMatch. Use list_app_windows to see what's open.";
// Bounds only the wait for the window list. Each capture takes its timeout from
// result.captureTimeout().
constexpr double screenshotAppWindowContentTimeoutSeconds = 5;

} // namespace

ScreenshotAppWindowTool::ScreenshotAppWindowTool(const ToolContext& context,
                                                 CaptureTools::ScreenRecordingCheck hasScreenRecording)
    : hasScreenRecording_(std::move(hasScreenRecording)), platform_(context.platform) {}

Json::Value ScreenshotAppWindowTool::descriptor() const {
    using Parameter = ToolSchema::Parameter;
    // Built once on the first call. The shared window-matching schema is extended with this tool's
    // OCR, count and folder parameters.
    static const Json::Value descriptor = ToolDescriptor::of(
        toolName, screenshotAppWindowDescription,
        CaptureTools::windowMatchingSchema(screenshotAppWindowOnScreenOnlyDescription)
            .optional("performOCR", Parameter::boolean(CaptureTools::performOCRDescription))
            .optional("maxScreenshots", Parameter::integer(CaptureTools::maxScreenshotsDescription))
            .optional("targetFolder", Parameter::string(CaptureTools::targetFolderDescription)));
    return descriptor;
}

std::string ScreenshotAppWindowTool::call(const Json::Value& arguments) const {
    // The permission is checked before anything else, so a denied call reads no arguments and uses
    // no service.
    if (!hasScreenRecording_()) {
        return CaptureTools::screenRecordingNotGranted;
    }
    const auto output = CaptureTools::screenshotOutput(platform_);
    if (!output || !platform_.screenCapture) {
        return CaptureTools::captureUnavailableAnswer();
    }
    // The variant holds either the parsed selection or an answer string, which is returned as it
    // is.
    auto readWindow = CaptureTools::windowArguments(arguments, false);
    if (const auto* answer = std::get_if<std::string>(&readWindow)) {
        return *answer;
    }
    // Taken by non-const reference because appMatch is written into its filter below, before the
    // filter is used.
    CaptureTools::WindowArguments& selection = std::get<CaptureTools::WindowArguments>(readWindow);
    const auto readOutput =
        CaptureTools::outputArguments(arguments, output->files, platform_.processEnvironment.get());
    if (const auto* answer = std::get_if<std::string>(&readOutput)) {
        return *answer;
    }
    const CaptureTools::OutputArguments& out = std::get<CaptureTools::OutputArguments>(readOutput);
    // appMatch is required here. matcherError turns a missing or unusable value into the answer.
    const auto appMatch = CaptureTools::requiredMatcher(arguments, "appMatch");
    if (const auto error = CaptureTools::matcherError(appMatch, "appMatch")) {
        return *error;
    }
    selection.filter.appMatch = appMatch.text;

    Platform::ScreenCapture& capture = *platform_.screenCapture;
    Platform::Clock& clock = *platform_.clock;
    // selection.onScreenOnly is passed to the listing itself, not applied afterwards.
    const auto content = SCKCapture::shareableContent(capture, clock, selection.onScreenOnly,
                                                      screenshotAppWindowContentTimeoutSeconds);
    if (!content) {
        return ToolError(CaptureTools::captureUnavailable, ToolError::Flag::none)
            .howToFix(unavailableHowToFix)
            .text();
    }
    // Display information comes from the same content, so each window can be labelled with the
    // display it is on.
    const auto displays = CaptureTools::displayInfos(*content);
    const auto alphas = CaptureTools::windowAlphas(platform_.windowServer.get());
    // candidateWindows applies the filter, together with the alphas from the window server, whose
    // pointer is passed as it is.
    auto windows = CaptureTools::candidateWindows(content->windows, alphas, selection.filter);
    // Sorting before truncation decides which windows survive the limit: with 14 matches and a
    // limit of 10, the first 10 in app-then-title order are captured.
    CaptureTools::sortWindows(windows, CaptureTools::WindowOrder::byAppThenTitle);
    // An empty list answers noMatch with a pointer to list_app_windows, and no capture is
    // attempted.
    if (windows.empty()) {
        return ToolError(CaptureTools::noMatch, ToolError::Flag::none)
            .howToFix(screenshotAppWindowNoMatchHowToFix)
            .text();
    }
    // The first field is the full match count; captured is the smaller of the limit and that
    // count. For example, 3 windows with limit 10 give {3, 3}, and 14 windows give {14, 10}.
    const CaptureTools::ScreenshotResult::Truncation truncation{windows.size(),
                                                                std::min(out.limit, windows.size())};
    windows.resize(truncation.captured);

    CaptureTools::ScreenshotResult result(clock);
    for (const Platform::CaptureWindow& window : windows) {
        // Every candidate has its owning app.
        const std::string& appName = window.owningApplication->applicationName;
        // A window without a title is reported with an empty windowTitle, not a missing key.
        Json::Value identity{
            {"appName", appName}, {"windowTitle", window.title.value_or("")}, {"windowId", window.windowId}};
        // The display key is set only when displayName finds a display for the window.
        if (const auto display = CaptureTools::displayName(window, displays)) {
            identity["display"] = *display;
        }
        result.add(std::move(identity), [&](Json::Value& item) {
            // Where the display tool passes maxDimension, this passes nullopt, so windows are not
            // scaled down.
            const auto captured = SCKCapture::capture(capture, clock, capture.filterForWindow(window),
                                                      std::nullopt, result.captureTimeout());
            // The file is named from the app name, and text is recognised only when performOCR was
            // set.
            CaptureTools::writeCaptured(captured, out.folder, appName, out.performOCR, item, *output);
        });
    }
    // Passing the truncation lets the text tell the caller that some matches were left out.
    return result.text(out.performOCR, truncation);
}

} // namespace kestrio
