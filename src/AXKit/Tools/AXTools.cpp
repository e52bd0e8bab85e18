#include "AXKit/Tools/AXTools.h"

#include "AXKit/ToolKit/ControlAppTools.h"
#include "AXKit/Tools/ElementAtTool.h"
#include "AXKit/Tools/ElementDetailTool.h"
#include "AXKit/Tools/FindElementsTool.h"
#include "AXKit/Tools/FocusKeyboardTool.h"
#include "AXKit/Tools/FocusedElementTool.h"
#include "AXKit/Tools/GetChangesTool.h"
#include "AXKit/Tools/KillTool.h"
#include "AXKit/Tools/OpenMenuTool.h"
#include "AXKit/Tools/RevealTool.h"
#include "AXKit/Tools/SetValueTool.h"
#include "AXKit/Tools/WaitForTool.h"
#include "AXKit/Tools/WindowTool.h"

#include <memory>

namespace kestrio::AXTools {

ToolList all(const AXToolContext& context) {
    ToolList tools = {
        std::make_shared<FindElementsTool>(context),   std::make_shared<ElementDetailTool>(context),
        std::make_shared<FocusedElementTool>(context), std::make_shared<ElementAtTool>(context),
        std::make_shared<SetValueTool>(context),       std::make_shared<FocusKeyboardTool>(context),
        std::make_shared<RevealTool>(context),         std::make_shared<WaitForTool>(context),
        std::make_shared<WindowTool>(context),         std::make_shared<OpenMenuTool>(context),
        std::make_shared<GetChangesTool>(context),     std::make_shared<KillTool>(context.tools),
    };
    for (ToolPtr& tool : ControlAppTools::all(context)) {
        tools.push_back(std::move(tool));
    }
    return tools;
}

} // namespace kestrio::AXTools
