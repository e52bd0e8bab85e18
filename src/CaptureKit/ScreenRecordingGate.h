#pragma once

// The first thing the four tools that read the screen check: without the Screen Recording permission
// they answer this fixed compact text before reading any argument.
namespace kestrio::CaptureTools {

inline constexpr const char* screenRecordingNotGranted =
    R"({"error":"screen_recording_not_granted","howToFix":"Grant Screen Recording to the host in System Settings ‣ Privacy & Security ‣ Screen Recording","deepLink":"x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture"})";

} // namespace kestrio::CaptureTools
