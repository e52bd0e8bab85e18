#pragma once

#include "CaptureKit/ScreenRecordingGate.h"
#include "KestrioMCPCore/ToolKit/Tool.h"
#include "KestrioMCPCore/ToolKit/ToolContext.h"

namespace kestrio {

// list_app_windows: every window of the matching apps (by default those on screen) with its number,
// title, app, frame, display and opacity, and two suggested next calls for the first. Gated on the
// Screen Recording permission; waits up to 5 s for the window list.
class ListAppWindowsTool final : public Tool {
public:
    static constexpr const char* toolName = "list_app_windows";

    ListAppWindowsTool(const ToolContext& context, CaptureTools::ScreenRecordingCheck hasScreenRecording);

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;
    std::string call(const Json::Value& arguments) const override;

private:
    CaptureTools::ScreenRecordingCheck hasScreenRecording_;
    Platform::Services platform_;
};

} // namespace kestrio
