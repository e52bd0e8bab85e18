#pragma once

#include "CaptureKit/CaptureWindows.h"
#include "KestrioMCPCore/ToolKit/ToolSchema.h"
#include "Platform/FileSystem.h"
#include "Platform/ProcessEnvironment.h"
#include "Json/Json.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

// What several capture tools share: parameter descriptions word for word, the window tools' matching
// parameters, the screenshot tools' output arguments, and common answers.
namespace kestrio::CaptureTools {

inline constexpr const char* appMatchDescription =
    "REQUIRED. Exact pid, or a case-insensitive substring of the bundle id or app name. \"\"/\"*\" = all.";
inline constexpr const char* windowMatchDescription = "Window-title substring. \"\"/\"*\" = all.";
inline constexpr const char* excludeZeroAlphaDescription =
    "Drop fully transparent (alpha 0) windows (default true).";
inline constexpr const char* performOCRDescription =
    "OCR each screenshot and include the text (default false).";
inline constexpr const char* maxScreenshotsDescription =
    "Max screenshots to take (default 5, server cap 10).";
inline constexpr const char* targetFolderDescription =
    "Absolute folder to save PNGs (created if missing, never auto-deleted). Omit for a temporary location.";

// The capture service gave no window or display list in time (or the host lacks a piece of capture).
inline constexpr const char* captureUnavailable = "capture_unavailable";
inline constexpr const char* noMatch = "no_match";
// {"error": "capture_unavailable"}.
std::string captureUnavailableAnswer();

// "appMatch" (required), "windowMatch", "onScreenOnly" (described with the tool's own default) and
// "excludeZeroAlpha".
ToolSchema windowMatchingSchema(std::string_view onScreenOnlyDescription);

// "windowMatch", "onScreenOnly" (absent: `onScreenOnlyByDefault`) and "excludeZeroAlpha" as the window
// tools read them, in that order: the filter (its app matcher left to the tool) and whether only windows
// on screen are listed.
struct WindowArguments {
    WindowFilter filter;
    bool onScreenOnly = false;
};
// The arguments, or the answer to the first one that is unusable.
std::variant<WindowArguments, std::string> windowArguments(const Json::Value& arguments,
                                                           bool onScreenOnlyByDefault);

// "performOCR", "maxScreenshots" and "targetFolder" as the window and simulator tools read them, in that
// order; the output folder is made on the way.
struct OutputArguments {
    bool performOCR = false;
    std::size_t limit = 0;
    std::string folder;
};
// The arguments, or the answer to the first one that is unusable.
std::variant<OutputArguments, std::string> outputArguments(const Json::Value& arguments,
                                                           Platform::FileSystem& files,
                                                           const Platform::ProcessEnvironment* environment);

} // namespace kestrio::CaptureTools
