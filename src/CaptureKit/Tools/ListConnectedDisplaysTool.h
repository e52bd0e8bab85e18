#pragma once

#include "CaptureKit/ScreenRecordingGate.h"
#include "KestrioMCPCore/ToolKit/Tool.h"
#include "KestrioMCPCore/ToolKit/ToolContext.h"

namespace kestrio {

// list_connected_displays: each display's number, index, name, frame and pixel size, as
// screenshot_full_display matches them. Takes no arguments; gated on the Screen Recording permission;
// waits up to 5 s for the display list.
class ListConnectedDisplaysTool final : public Tool {
public:
    static constexpr const char* toolName = "list_connected_displays";

    ListConnectedDisplaysTool(const ToolContext& context,
                              CaptureTools::ScreenRecordingCheck hasScreenRecording);

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;
    std::string call(const Json::Value& arguments) const override;

private:
    CaptureTools::ScreenRecordingCheck hasScreenRecording_;
    Platform::Services platform_;
};

} // namespace kestrio
