#pragma once

// The parameter descriptions and answers several capture tools share, word for word.
namespace kestrio::CaptureTools {

inline constexpr const char* appMatchDescription =
    "REQUIRED. Exact pid, or a case-insensitive substring of the "
    "bundle id or app name. \"\"/\"*\" = all.";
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

} // namespace kestrio::CaptureTools
