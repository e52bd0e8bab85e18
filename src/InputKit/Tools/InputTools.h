#pragma once

#include "InputKit/SyntheticInput.h"
#include "InputKit/Tools/InputTool.h"
#include "KestrioMCPCore/ToolKit/Tool.h"
#include "Platform/EventPoster.h"

#include <memory>

// The input tools of one connection, raw mouse and keyboard input at screen level for what element
// references cannot reach.
namespace kestrio::InputTools {

// click_point, scroll, key, hover and drag, in this order, all posting through `input` (the
// process's one; null when the platform cannot post), asking `canPostEvents` first and settling
// through `settle` (which may be empty).
ToolList all(std::shared_ptr<SyntheticInput> input, InputTool::CanPostEvents canPostEvents,
             InputTool::SettleHook settle);

// The permission the platform's poster answers, asked afresh at every call; false without a poster.
InputTool::CanPostEvents postEventAccess(std::shared_ptr<Platform::EventPoster> poster);

} // namespace kestrio::InputTools
