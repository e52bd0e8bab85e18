#pragma once

#include "AXKit/ToolKit/AXToolContext.h"
#include "KestrioMCPCore/ToolKit/Tool.h"

// The 23 accessibility tools of one connection, in their order: the twelve element tools
// (find_elements, element_detail, focused_element, element_at, set_value, focus_keyboard, reveal,
// wait_for, window, menu_pick, get_changes, kill), then the eleven app-level and acting tools (app,
// control_app, launch_app, action, press, change_text, change_value, click, type, expand, refresh). All
// but kill share the context's registry and pass its trust test first in every call.
namespace kestrio::AXTools {

ToolList all(const AXToolContext& context);

} // namespace kestrio::AXTools
