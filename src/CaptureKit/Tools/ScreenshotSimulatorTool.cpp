/*
 * Runs screenshot_simulator through the command runner instead of ScreenCaptureKit, so no Screen
 * Recording check is made. It lists the booted simulators, keeps those deviceMatches accepts in
 * listing order, and cuts them to the output limit. For each device it runs the simulator
 * command's io screenshot into an unused path, then loads the file to confirm it and, on request,
 * to recognise its text. ScreenshotResult is created before the listing so that the listing's
 * timeout comes from the same budget as the captures.
 */
#include "CaptureKit/Tools/ScreenshotSimulatorTool.h"

#include "CaptureKit/CaptureArguments.h"
#include "CaptureKit/CaptureSupport.h"
#include "CaptureKit/OCRSupport.h"
#include "CaptureKit/ScreenshotFiles.h"
#include "CaptureKit/ScreenshotResult.h"
#include "CaptureKit/Tools/CaptureToolParameters.h"
#include "KestrioMCPCore/Simulator/SimulatorCommand.h"
#include "KestrioMCPCore/ToolKit/ToolDescriptor.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"
#include "Text/Text.h"

#include <algorithm>

namespace kestrio {

namespace {

constexpr const char* screenshotSimulatorDescription =
    "Screenshot booted iOS simulator device(s) via simctl (no Screen Recording grant needed). "
    "match: a simulator UDID or case-insensitive device-name substring — \"\" or \"*\" = all booted. "
    "Optionally OCRs each. "
    "maxScreenshots caps the count (server cap 10).";
constexpr const char* matchDescription = "Simulator UDID or device-name substring. \"\"/\"*\" = all booted.";
constexpr const char* screenshotSimulatorNoMatchHowToFix =
    "No booted simulator matched. Boot one, or see list_simulators; \"\"/\"*\" captures all booted.";
constexpr const char* undecodable = "could not decode image for OCR";
constexpr const char* screenshotSimulatorFilePrefix = "simulator_";
// The listing gets what is left of the budget, within these bounds; each capture its fixed time.
constexpr double shortestListing = 1;
constexpr double longestListing = 30;
constexpr double captureSeconds = 30;

// Error text for a device item. Status 0 appears when the command succeeded but left no usable
// file.
std::string screenshotSimulatorCaptureFailed(std::int32_t status) {
    return "simulator_capture_failed (status " + std::to_string(status) + ")";
}

// The UDID must equal the match as a whole, ignoring case, while the name needs only to contain
// it; for example, "iphone" selects a device named "iPhone 15".
bool deviceMatches(const std::string& match, const CaptureSupport::SimulatorDevice& device) {
    return match.empty() || match == "*" || Text::lowercased(device.udid) == Text::lowercased(match) ||
           CaptureTools::containsIgnoringCase(device.name, match);
}

} // namespace

Json::Value ScreenshotSimulatorTool::descriptor() const {
    using Parameter = ToolSchema::Parameter;
    static const Json::Value descriptor = ToolDescriptor::of(
        toolName, screenshotSimulatorDescription,
        ToolSchema()
            .optional("match", Parameter::string(matchDescription))
            .optional("performOCR", Parameter::boolean(CaptureTools::performOCRDescription))
            .optional("maxScreenshots", Parameter::integer(CaptureTools::maxScreenshotsDescription))
            .optional("targetFolder", Parameter::string(CaptureTools::targetFolderDescription)));
    return descriptor;
}

std::string ScreenshotSimulatorTool::call(const Json::Value& arguments) const {
    const auto output = CaptureTools::screenshotOutput(platform_);
    // Only the output services and the command runner are needed; there is no permission gate.
    if (!output || !platform_.commandRunner) {
        return CaptureTools::captureUnavailableAnswer();
    }
    const std::string match = CaptureTools::matcherArgument(arguments, "match");
    const auto read =
        CaptureTools::outputArguments(arguments, output->files, platform_.processEnvironment.get());
    if (const auto* answer = std::get_if<std::string>(&read)) {
        return *answer;
    }
    const CaptureTools::OutputArguments& out = std::get<CaptureTools::OutputArguments>(read);

    Platform::CommandRunner& runner = *platform_.commandRunner;
    // Created before the listing because the listing's timeout is read from its secondsLeft().
    CaptureTools::ScreenshotResult result(*platform_.clock);
    std::vector<CaptureSupport::SimulatorDevice> devices;
    for (CaptureSupport::SimulatorDevice& device : CaptureSupport::bootedSimulators(
             runner, std::clamp(result.secondsLeft(), shortestListing, longestListing))) {
        if (deviceMatches(match, device)) {
            devices.push_back(std::move(device));
        }
    }
    // An empty list, whether nothing is booted or nothing matched, answers noMatch.
    if (devices.empty()) {
        return ToolError(CaptureTools::noMatch, ToolError::Flag::none)
            .howToFix(screenshotSimulatorNoMatchHowToFix)
            .text();
    }
    // Devices are not sorted, so the limit keeps the first ones in the order the listing returned
    // them.
    const CaptureTools::ScreenshotResult::Truncation truncation{devices.size(),
                                                                std::min(out.limit, devices.size())};
    devices.resize(truncation.captured);

    for (const CaptureSupport::SimulatorDevice& device : devices) {
        result.add({{"udid", device.udid}, {"appName", device.name}}, [&](Json::Value& item) {
            // Each device gets a fresh path starting with simulator_ and its name, inside the
            // chosen folder.
            const std::string path = CaptureTools::unusedOutputPath(
                output->files, out.folder, screenshotSimulatorFilePrefix + device.name, output->random);
            const std::int32_t status =
                CaptureSupport::runProcess(runner, SimulatorCommand::executable,
                                           {SimulatorCommand::tool, "io", device.udid, "screenshot", path},
                                           false, captureSeconds)
                    .status;
            // A nonzero status fails the item and skips OCR.
            if (status != 0) {
                item["success"] = false;
                item["error"] = screenshotSimulatorCaptureFailed(status);
                return;
            }
            // A zero status is not trusted alone: when the file neither decodes nor exists, the
            // item fails with status 0. A file that exists but does not decode still counts as
            // captured.
            const auto image = OCRSupport::loadImage(output->files, output->codec, path);
            if (!image && !output->files.exists(path)) {
                item["success"] = false;
                item["error"] = screenshotSimulatorCaptureFailed(0);
                return;
            }
            item["success"] = true;
            item["path"] = path;
            if (!out.performOCR) {
                return;
            }
            // OCR needs the decoded image, so a captured file that would not decode reports
            // ocrError instead.
            if (image) {
                CaptureTools::recognizeInto(*image, output->recognizer, item);
            } else {
                item["ocrSuccess"] = false;
                item["ocrError"] = undecodable;
            }
        });
    }
    // The truncation passed here reports how many booted matches were left out.
    return result.text(out.performOCR, truncation);
}

} // namespace kestrio
