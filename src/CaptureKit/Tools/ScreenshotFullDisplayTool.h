#pragma once

#include "CaptureKit/ScreenRecordingGate.h"
#include "KestrioMCPCore/ToolKit/Tool.h"
#include "KestrioMCPCore/ToolKit/ToolContext.h"

namespace kestrio {

// screenshot_full_display: PNG files of every matching display, optionally scaled down. Gated on the
// Screen Recording permission; runs on the caller's thread for up to 5 s to read the display list and
// 45 s of captures.
class ScreenshotFullDisplayTool final : public Tool {
public:
    static constexpr const char* toolName = "screenshot_full_display";

    ScreenshotFullDisplayTool(const ToolContext& context,
                              CaptureTools::ScreenRecordingCheck hasScreenRecording);

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;
    std::string call(const Json::Value& arguments) const override;

private:
    CaptureTools::ScreenRecordingCheck hasScreenRecording_;
    Platform::Services platform_;
};

} // namespace kestrio
