#pragma once

#include "AXKit/ElementRegistry.h"
#include "AXKit/ToolKit/AXToolContext.h"
#include "InputKit/SyntheticInput.h"
#include "InputKit/Tools/InputTool.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

// The callbacks through which one module's tools reach another's services without depending on it:
// the accessibility tools reach synthetic input (a click to focus, typing and pasting), and the input
// tools reach the settle engine. Each runs on the thread of the tool call that invokes it.
namespace kestrio::InputCallbacks {

// A left click at a point of the global display space, `clickCount` times over; true when every event
// was made and posted.
using Click = AXToolContext::ClickCallback;
// Types the text as keystrokes or, with `paste`, pastes it through the pasteboard, asking `consumed`
// (which may be empty) whether the target took it.
using Type = AXToolContext::TypeCallback;

// Over the process's synthetic input; with none, nothing is posted and nothing reports delivery.
Click click(std::shared_ptr<SyntheticInput> input);
// Keystrokes report delivery when every user-perceived character of the text was typed; a paste
// reports its PasteOutcome.
Type type(std::shared_ptr<SyntheticInput> input);
// A new settle engine on the connection's registry for each call, with the standard windows: a tree
// depth of 4, 400 ms of quiet, 3000 ms at most after a change and for the first change, polls 100 ms
// apart.
InputTool::SettleHook settle(std::shared_ptr<ElementRegistry> registry);

} // namespace kestrio::InputCallbacks
