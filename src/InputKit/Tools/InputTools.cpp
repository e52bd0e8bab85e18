/*
 * Assembles one connection's five input tools around a single shared bundle, and wraps a platform
 * poster as a permission check.
 */
#include "InputKit/Tools/InputTools.h"

#include "InputKit/Tools/ClickTool.h"
#include "InputKit/Tools/DragTool.h"
#include "InputKit/Tools/HoverTool.h"
#include "InputKit/Tools/KeyTool.h"
#include "InputKit/Tools/ScrollTool.h"

namespace kestrio::InputTools {

ToolList all(std::shared_ptr<SyntheticInput> input, InputTool::CanPostEvents canPostEvents,
             InputTool::SettleHook settle) {
    // Each tool gets a copy of this one bundle, so all five post through the same input and share
    // the same check and settle hook.
    const InputTool::Shared shared{std::move(input), std::move(canPostEvents), std::move(settle)};
    return {std::make_shared<ClickTool>(shared), std::make_shared<ScrollTool>(shared),
            std::make_shared<KeyTool>(shared), std::make_shared<HoverTool>(shared),
            std::make_shared<DragTool>(shared)};
}

InputTool::CanPostEvents postEventAccess(std::shared_ptr<Platform::EventPoster> poster) {
    // The poster is captured, so the preflight is asked anew on every call; a null poster answers
    // false.
    return [poster = std::move(poster)] { return poster && poster->preflightPostEventAccess(); };
}

} // namespace kestrio::InputTools
