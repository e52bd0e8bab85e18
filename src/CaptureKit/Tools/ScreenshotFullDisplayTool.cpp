/*
 * Runs screenshot_full_display. It checks the permission and services, then reads displayMatch,
 * maxDimension and the output folder, and fetches the display list once. It keeps the displays
 * that displayMatches accepts and captures each one through ScreenshotResult into a display_<id>
 * file. It has no count limit and no OCR, so every matching display is captured, and result.text
 * gets false and no truncation.
 */
#include "CaptureKit/Tools/ScreenshotFullDisplayTool.h"

#include "CaptureKit/CaptureArguments.h"
#include "CaptureKit/CaptureDisplays.h"
#include "CaptureKit/SCKCapture.h"
#include "CaptureKit/ScreenshotFiles.h"
#include "CaptureKit/ScreenshotResult.h"
#include "CaptureKit/Tools/CaptureToolParameters.h"
#include "KestrioMCPCore/ToolKit/ToolDescriptor.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"

namespace kestrio {

namespace {

constexpr const char* screenshotFullDisplayDescription =
    "Screenshot whole display(s). "
    "displayMatch: display id, 0-based index, or name substring — \"\" or \"*\" = all displays. "
    "No OCR (use the ocr tool on the returned path if needed). "
    "Needs Screen Recording.";
constexpr const char* displayMatchDescription = "Display id, index, or name substring. \"\"/\"*\" = all.";
constexpr const char* maxDimensionDescription = "Downscale longest side to this many px (optional).";
constexpr const char* screenshotFullDisplayNoMatchHowToFix =
    "No display matched. Use list_connected_displays to see ids/names.";
constexpr const char* screenshotFullDisplayFilePrefix = "display_";
constexpr double screenshotFullDisplayContentTimeoutSeconds = 5;

// Accepts a display when the match is empty or "*", when it equals the display's id or its list
// position as decimal text, or when it is a case-insensitive substring of the name. The tests
// overlap: "1" selects the display at index 1, any display with id 1, and any whose name contains
// "1", so one match can select several displays.
bool displayMatches(const std::string& match, std::size_t index, const CaptureTools::DisplayInfo& display) {
    return match.empty() || match == "*" || match == std::to_string(display.display.displayId) ||
           match == std::to_string(index) || CaptureTools::containsIgnoringCase(display.name, match);
}

} // namespace

ScreenshotFullDisplayTool::ScreenshotFullDisplayTool(const ToolContext& context,
                                                     CaptureTools::ScreenRecordingCheck hasScreenRecording)
    : hasScreenRecording_(std::move(hasScreenRecording)), platform_(context.platform) {}

Json::Value ScreenshotFullDisplayTool::descriptor() const {
    using Parameter = ToolSchema::Parameter;
    static const Json::Value descriptor = ToolDescriptor::of(
        toolName, screenshotFullDisplayDescription,
        ToolSchema()
            .optional("displayMatch", Parameter::string(displayMatchDescription))
            .optional("maxDimension", Parameter::integer(maxDimensionDescription))
            .optional("targetFolder", Parameter::string(CaptureTools::targetFolderDescription)));
    return descriptor;
}

std::string ScreenshotFullDisplayTool::call(const Json::Value& arguments) const {
    if (!hasScreenRecording_()) {
        return CaptureTools::screenRecordingNotGranted;
    }
    const auto output = CaptureTools::screenshotOutput(platform_);
    if (!output || !platform_.screenCapture) {
        return CaptureTools::captureUnavailableAnswer();
    }
    // displayMatch is optional here, so it is read with matcherArgument instead of the
    // requiredMatcher the app-window tool uses for appMatch.
    const std::string match = CaptureTools::matcherArgument(arguments, "displayMatch");
    const auto maxDimension = CaptureTools::maxDimension(arguments);
    // A folder that cannot be resolved is answered before any capture service is used.
    const auto folder = CaptureTools::resolveOutputDirectory(
        CaptureTools::targetFolder(arguments), output->files, platform_.processEnvironment.get());
    if (folder.failure) {
        return CaptureTools::folderFailureAnswer(*folder.failure);
    }
    Platform::ScreenCapture& capture = *platform_.screenCapture;
    Platform::Clock& clock = *platform_.clock;
    // The third argument, which the app-window tool fills from onScreenOnly, is fixed to false
    // here.
    const auto content =
        SCKCapture::shareableContent(capture, clock, false, screenshotFullDisplayContentTimeoutSeconds);
    if (!content) {
        // A failed listing gets the plain unavailable answer, with no howToFix of its own.
        return CaptureTools::captureUnavailableAnswer();
    }
    std::vector<CaptureTools::DisplayInfo> displays;
    const auto all = CaptureTools::displayInfos(*content);
    // index is the position in displayInfos' order, which is the numbering a caller passes as the
    // 0-based index.
    for (std::size_t index = 0; index < all.size(); ++index) {
        if (displayMatches(match, index, all[index])) {
            displays.push_back(all[index]);
        }
    }
    if (displays.empty()) {
        return ToolError(CaptureTools::noMatch, ToolError::Flag::none)
            .howToFix(screenshotFullDisplayNoMatchHowToFix)
            .text();
    }

    CaptureTools::ScreenshotResult result(clock);
    for (const CaptureTools::DisplayInfo& display : displays) {
        // The same id labels the item and names the file, so a file can be traced back to its
        // display.
        const std::uint32_t id = display.display.displayId;
        result.add({{"display", display.name}, {"displayId", id}}, [&](Json::Value& item) {
            const auto captured =
                SCKCapture::capture(capture, clock, capture.filterForDisplay(display.display), maxDimension,
                                    result.captureTimeout());
            // For example, display id 2 is written under the name display_2. OCR is always off for
            // displays.
            CaptureTools::writeCaptured(captured, folder.folder,
                                        screenshotFullDisplayFilePrefix + std::to_string(id), false, item,
                                        *output);
        });
    }
    // No truncation is passed, since every matching display was captured.
    return result.text(false);
}

} // namespace kestrio
