#pragma once

#include "CaptureKit/ScreenRecordingGate.h"
#include "KestrioMCPCore/ToolKit/Tool.h"
#include "KestrioMCPCore/ToolKit/ToolContext.h"

namespace kestrio::CaptureTools {

// The six capture tools in their order: screenshot_app_window, screenshot_full_display,
// screenshot_simulator, list_connected_displays, list_app_windows, ocr. The four that read the screen
// ask `hasScreenRecording` first in every call.
ToolList all(const ToolContext& context, const ScreenRecordingCheck& hasScreenRecording);

// With the platform's own permission check (screenRecordingCheck of its capture service).
ToolList all(const ToolContext& context);

} // namespace kestrio::CaptureTools
