#include "HostKit/FullServer.h"

#include "AXKit/AXTools.h"
#include "CaptureKit/Tools/CaptureTools.h"
#include "HostKit/InputCallbacks.h"
#include "InputKit/Tools/InputTools.h"
#include "KestrioMCPCore/Activity/ActivityMonitor.h"
#include "KestrioMCPCore/ToolKit/ToolListDispatch.h"
#include "KestrioMCPCore/Tools/BatchTool.h"

#include <memory>

namespace kestrio {

namespace {

constexpr double batchBudgetSeconds = 45.0;

void append(ToolList& tools, ToolList more) {
    tools.insert(tools.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

} // namespace

MCPServer makeFullServer(const HostContext& host) {
    const ToolContext& context = host.tools();
    // The connection's own element references, shared by its accessibility tools (which reach synthetic
    // input through InputCallbacks::click and ::type) and the input tools' settle engine.
    const AXToolContext accessibility = AXToolContext::forConnection(
        context, InputCallbacks::click(host.syntheticInput()), InputCallbacks::type(host.syntheticInput()));

    // The order of tools/list: the framework's six, the 23 accessibility tools, the six capture tools,
    // the five input tools, then the batch.
    ToolList tools = MCPServer::defaultTools(context);
    append(tools, AXTools::all(accessibility));
    append(tools, CaptureTools::all(context));
    append(tools,
           InputTools::all(host.syntheticInput(), InputTools::postEventAccess(context.platform.eventPoster),
                           InputCallbacks::settle(accessibility.registry)));
    // The batch dispatches its steps over the list as it stands before the batch joins it.
    tools.push_back(std::make_shared<BatchTool>(context, batchBudgetSeconds,
                                                ToolListDispatch::dispatch(tools),
                                                ToolListDispatch::declaredParameters(tools)));
    return MCPServer(std::move(tools),
                     [monitor = context.activityMonitor] { return monitor->snapshot().dictionary(); });
}

} // namespace kestrio
