#pragma once

#include "Platform/ScreenCapture.h"

#include <functional>
#include <memory>

// The first thing the four tools that read the screen check: without the Screen Recording permission
// they answer this fixed compact text before reading any argument.
namespace kestrio::CaptureTools {

inline constexpr const char* screenRecordingNotGranted =
    R"({"error":"screen_recording_not_granted","howToFix":"Grant Screen Recording to the host in System Settings ‣ Privacy & Security ‣ Screen Recording","deepLink":"x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture"})";

// Asked at the start of every call of those tools; never prompts the user. Safe from any thread.
using ScreenRecordingCheck = std::function<bool()>;

// The capture service's own answer; no permission on a platform without a capture service.
ScreenRecordingCheck screenRecordingCheck(std::shared_ptr<Platform::ScreenCapture> capture);

} // namespace kestrio::CaptureTools
