#pragma once

#include "CaptureKit/ScreenRecordingGate.h"
#include "KestrioMCPCore/ToolKit/Tool.h"
#include "KestrioMCPCore/ToolKit/ToolContext.h"

namespace kestrio {

// screenshot_app_window: PNG files of the windows of matching apps, each captured alone (covered,
// minimised or off screen alike), at most ten, optionally with their text recognised. Gated on the
// Screen Recording permission; runs on the caller's thread for up to 5 s to read the window list and
// 45 s of captures.
class ScreenshotAppWindowTool final : public Tool {
public:
    static constexpr const char* toolName = "screenshot_app_window";

    ScreenshotAppWindowTool(const ToolContext& context,
                            CaptureTools::ScreenRecordingCheck hasScreenRecording);

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;
    std::string call(const Json::Value& arguments) const override;

private:
    CaptureTools::ScreenRecordingCheck hasScreenRecording_;
    Platform::Services platform_;
};

} // namespace kestrio
