#include "AXKit/Tools/AXTools.h"

#include "AXKit/Tools/AppTool.h"
#include "AXKit/Tools/ChangeTextTool.h"
#include "AXKit/Tools/ChangeValueTool.h"
#include "AXKit/Tools/ClickRefTool.h"
#include "AXKit/Tools/ControlActionTool.h"
#include "AXKit/Tools/ControlAppTool.h"
#include "AXKit/Tools/ElementAtTool.h"
#include "AXKit/Tools/ElementDetailTool.h"
#include "AXKit/Tools/ExpandTool.h"
#include "AXKit/Tools/FindElementsTool.h"
#include "AXKit/Tools/FocusKeyboardTool.h"
#include "AXKit/Tools/FocusedElementTool.h"
#include "AXKit/Tools/GetChangesTool.h"
#include "AXKit/Tools/KillTool.h"
#include "AXKit/Tools/LaunchAppTool.h"
#include "AXKit/Tools/OpenMenuTool.h"
#include "AXKit/Tools/PressByNameTool.h"
#include "AXKit/Tools/RefreshTool.h"
#include "AXKit/Tools/RevealTool.h"
#include "AXKit/Tools/SetValueTool.h"
#include "AXKit/Tools/TypeTool.h"
#include "AXKit/Tools/WaitForTool.h"
#include "AXKit/Tools/WindowTool.h"

#include <memory>

namespace kestrio::AXTools {

ToolList all(const AXToolContext& context) {
    return {
        std::make_shared<FindElementsTool>(context),
        std::make_shared<ElementDetailTool>(context),
        std::make_shared<FocusedElementTool>(context),
        std::make_shared<ElementAtTool>(context),
        std::make_shared<SetValueTool>(context),
        std::make_shared<FocusKeyboardTool>(context),
        std::make_shared<RevealTool>(context),
        std::make_shared<WaitForTool>(context),
        std::make_shared<WindowTool>(context),
        std::make_shared<OpenMenuTool>(context),
        std::make_shared<GetChangesTool>(context),
        std::make_shared<KillTool>(context.tools),
        std::make_shared<AppTool>(context),
        std::make_shared<ControlAppTool>(context),
        std::make_shared<LaunchAppTool>(context),
        std::make_shared<ControlActionTool>(context),
        std::make_shared<PressByNameTool>(context),
        std::make_shared<ChangeTextTool>(context),
        std::make_shared<ChangeValueTool>(context),
        std::make_shared<ClickRefTool>(context),
        std::make_shared<TypeTool>(context),
        std::make_shared<ExpandTool>(context),
        std::make_shared<RefreshTool>(context),
    };
}

} // namespace kestrio::AXTools
