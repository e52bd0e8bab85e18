#include "HostKit/FullServer.h"

#include "AXKit/Tools/AXTools.h"
#include "CaptureKit/Tools/CaptureTools.h"
#include "HostKit/DeferringTool.h"
#include "HostKit/InputCallbacks.h"
#include "InputKit/Tools/InputTools.h"
#include "KestrioMCPCore/Activity/ActivityMonitor.h"
#include "KestrioMCPCore/ToolKit/ToolListDispatch.h"
#include "KestrioMCPCore/Tools/BatchTool.h"

#include <memory>

namespace kestrio {

namespace {

constexpr double batchBudgetSeconds = 45.0;
constexpr double deferPollIntervalSeconds = 0.15;

void append(ToolList& tools, ToolList more) {
    tools.insert(tools.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// Puts each tool that interrupts the user behind a wrapper, in its place.
void wrapInterruptingTools(ToolList& tools, const HostContext& host) {
    const Platform::Services& platform = host.tools().platform;
    const HostServices& services = host.services();
    const DeferringTool::Hooks hooks = DeferringTool::defaultHooks(
        {host.tools().activityMonitor, services.settings, platform.pointer, platform.appActivation,
         services.inputGate, platform.clock, services.timers},
        deferPollIntervalSeconds);
    for (ToolPtr& tool : tools) {
        const auto profile = interruptionProfiles().find(tool->name());
        if (profile != interruptionProfiles().end()) {
            tool = std::make_shared<DeferringTool>(std::move(tool), profile->second, hooks);
        }
    }
}

} // namespace

const std::map<std::string, InterruptionProfile>& interruptionProfiles() {
    static const std::map<std::string, InterruptionProfile> profiles = {
        {"click_point", {DeferMode::always, true, false}},
        {"hover", {DeferMode::always, true, false}},
        {"drag", {DeferMode::always, true, false}},
        {"click", {DeferMode::always, true, false}},
        {"type", {DeferMode::always, true, false}},
        {"scroll", {DeferMode::always, false, false}},
        {"key", {DeferMode::always, false, false}},
        {"window", {DeferMode::always, false, false}},
        {"menu_pick", {DeferMode::always, false, false}},
        {"open", {DeferMode::focusTool, false, false}},
        {"launch_app", {DeferMode::focusTool, false, false}},
        {"app", {DeferMode::focusTool, false, false}},
        {"control_app", {DeferMode::focusTool, false, false}},
        // Its steps run unwrapped: the batch waits, takes the gate and saves once for all of them.
        {"batch", {DeferMode::always, true, true}},
    };
    return profiles;
}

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
    wrapInterruptingTools(tools, host);
    return MCPServer(std::move(tools),
                     [monitor = context.activityMonitor] { return monitor->snapshot().dictionary(); });
}

} // namespace kestrio
