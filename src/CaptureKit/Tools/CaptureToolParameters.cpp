/*
 * Reads the argument groups that the window and screenshot tools share, returning either the
 * parsed values or the answer text for the first bad argument. windowMatchingSchema describes the
 * window-matching parameters that windowArguments later reads. outputArguments reads the output
 * options and prepares the folder.
 */
#include "CaptureKit/Tools/CaptureToolParameters.h"

#include "CaptureKit/CaptureArguments.h"
#include "CaptureKit/ScreenshotFiles.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"

namespace kestrio::CaptureTools {

std::string captureUnavailableAnswer() {
    return ToolError(captureUnavailable, ToolError::Flag::none).text();
}

ToolSchema windowMatchingSchema(std::string_view onScreenOnlyDescription) {
    using Parameter = ToolSchema::Parameter;
    ToolSchema schema;
    schema.required("appMatch", Parameter::string(appMatchDescription))
        .optional("windowMatch", Parameter::string(windowMatchDescription))
        .optional("onScreenOnly", Parameter::boolean(onScreenOnlyDescription))
        .optional("excludeZeroAlpha", Parameter::boolean(excludeZeroAlphaDescription));
    return schema;
}

std::variant<WindowArguments, std::string> windowArguments(const Json::Value& arguments,
                                                           bool onScreenOnlyByDefault) {
    WindowArguments read;
    // No error is checked for the window matcher, so the checks start with onScreenOnly.
    read.filter.windowMatch = matcherArgument(arguments, "windowMatch");
    const auto onScreenOnly = boolean(arguments, "onScreenOnly", onScreenOnlyByDefault);
    if (onScreenOnly.error) {
        return *onScreenOnly.error;
    }
    read.onScreenOnly = onScreenOnly.value;
    // Transparent windows are dropped unless the caller passes false.
    const auto excludeZeroAlpha = boolean(arguments, "excludeZeroAlpha", true);
    if (excludeZeroAlpha.error) {
        return *excludeZeroAlpha.error;
    }
    read.filter.excludeZeroAlpha = excludeZeroAlpha.value;
    return read;
}

std::variant<OutputArguments, std::string> outputArguments(const Json::Value& arguments,
                                                           Platform::FileSystem& files,
                                                           const Platform::ProcessEnvironment* environment) {
    const auto performOCR = boolean(arguments, "performOCR", false);
    if (performOCR.error) {
        return *performOCR.error;
    }
    // The limit is taken as screenshotLimit returns it, and this step has no failure path.
    const auto limit = static_cast<std::size_t>(screenshotLimit(arguments));
    // The folder is resolved last, so it is only created once performOCR has been read without
    // error.
    const auto folder = resolveOutputDirectory(targetFolder(arguments), files, environment);
    if (folder.failure) {
        return folderFailureAnswer(*folder.failure);
    }
    return OutputArguments{performOCR.value, limit, folder.folder};
}

} // namespace kestrio::CaptureTools
