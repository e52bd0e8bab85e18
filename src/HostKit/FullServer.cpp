#include "HostKit/FullServer.h"

#include "AXKit/AXTools.h"
#include "CaptureKit/Tools/CaptureTools.h"
#include "KestrioMCPCore/Activity/ActivityMonitor.h"
#include "KestrioMCPCore/ToolKit/ToolListDispatch.h"
#include "KestrioMCPCore/Tools/BatchTool.h"

#include <memory>

namespace kestrio {

namespace {

constexpr double batchBudgetSeconds = 45.0;

} // namespace

MCPServer makeFullServer(const HostContext& host) {
    const ToolContext& context = host.tools();
    // In order: the framework's six, the 23 accessibility tools, the six capture tools, the five input
    // tools, then the batch.
    ToolList tools = MCPServer::defaultTools(context);
    // Click and type reach synthetic input here once it delivers events; until then both report failure.
    const AXToolContext accessibility = AXToolContext::forConnection(
        context, [](double, double, int) { return false; },
        [](const std::string&, bool, const std::function<bool()>&) { return TypeOutcome{}; });
    for (ToolPtr& tool : AXTools::all(accessibility)) {
        tools.push_back(std::move(tool));
    }
    const ToolList capture = CaptureTools::all(context);
    tools.insert(tools.end(), capture.begin(), capture.end());
    // The batch dispatches its steps over the list as it stands before the batch joins it.
    tools.push_back(std::make_shared<BatchTool>(context, batchBudgetSeconds,
                                                ToolListDispatch::dispatch(tools),
                                                ToolListDispatch::declaredParameters(tools)));
    return MCPServer(std::move(tools),
                     [monitor = context.activityMonitor] { return monitor->snapshot().dictionary(); });
}

} // namespace kestrio
