/*
 * Supplies the capture tools with the compact error text for missing Screen Recording permission,
 * and a check that asks the shared capture service whether access is granted.
 */
#include "CaptureKit/ScreenRecordingGate.h"

#include "KestrioMCPCore/ToolKit/ToolError.h"

namespace kestrio::CaptureTools {

const std::string screenRecordingNotGranted =
    ToolError("screen_recording_not_granted", ToolError::Flag::none)
        .howToFix(
            "Grant Screen Recording to the host in System Settings ‣ Privacy & Security ‣ Screen Recording")
        .with("deepLink", "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture")
        .compactText();

ScreenRecordingCheck screenRecordingCheck(std::shared_ptr<Platform::ScreenCapture> capture) {
    // A null service reads as not granted; the check keeps the service alive through its captured
    // copy.
    return [capture = std::move(capture)] { return capture && capture->hasScreenRecordingAccess(); };
}

} // namespace kestrio::CaptureTools
