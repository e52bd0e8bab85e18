#pragma once

#include "AXKit/ToolKit/AXToolContext.h"
#include "KestrioMCPCore/ToolKit/Tool.h"

// The eleven app-level and acting tools, in their order: app, control_app, launch_app, action, press,
// change_text, change_value, click, type, expand, refresh.
namespace kestrio::ControlAppTools {

ToolList all(const AXToolContext& context);

} // namespace kestrio::ControlAppTools
