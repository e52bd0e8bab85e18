// The action tool with "refresh": "none" on a known reference, zero per-call cost, virtual time: a
// press of a checkbox that toggles on every press, so every call runs the settle engine through one
// change and its quiet period (two snapshots and their diff, the signature polls). On an app of a
// window with the checkbox and N - 3 labels, and on the demo settings app. Reports the accessibility
// calls each press makes.
#include "AXKit/ToolKit/AXToolContext.h"
#include "AXKit/Tools/AXTools.h"
#include "Platform/Simulated/DemoAppTrees.h"
#include "Platform/Simulated/DemoDesktop.h"
#include "Platform/Simulated/SimulatedServices.h"
#include "SimulatedAppSession.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace kestrio;

namespace {

using Platform::AXError;
using Platform::AXValue;
using Platform::SimulatedAccessibility;
using Platform::SimulatedNodeId;

AXError toggle(SimulatedAccessibility& ax, SimulatedNodeId box) {
    const auto checked = ax.attribute(box, "AXValue");
    ax.setAttribute(box, "AXValue", AXValue::ofInteger(checked && checked->asDouble() == 1.0 ? 0 : 1));
    return AXError::success;
}

// Presses the referenced element through the connection's action tool for the whole run.
void pressRepeatedly(benchmark::State& state, const Platform::Services& services, SimulatedAccessibility& ax,
                     SimulatedNodeId box, std::int32_t pid) {
    const AXToolContext context =
        AXToolContext::forConnection(ToolContext::forPlatform(services), nullptr, nullptr);
    const ToolList tools = AXTools::all(context);
    const Json::Value arguments = {{"ref", context.registry->handle(AXElement(ax, ax.handle(box)), pid)},
                                   {"action", "press"},
                                   {"refresh", "none"}};
    const Tool* action = nullptr;
    for (const ToolPtr& tool : tools) {
        if (tool->name() == "action") {
            action = tool.get();
        }
    }
    if (action->call(arguments).find("\"ok\" : true") == std::string::npos) {
        state.SkipWithError("the press did not happen");
    }
    const std::uint64_t callsBefore = ax.totalCalls();
    for (auto _ : state) {
        benchmark::DoNotOptimize(action->call(arguments));
    }
    state.counters["callsPerAction"] =
        static_cast<double>(ax.totalCalls() - callsBefore) / static_cast<double>(state.iterations());
}

void BM_ActionWithoutRefresh(benchmark::State& state) {
    const Bench::SimulatedAppSession session;
    Platform::SimulatedNodeBuilder app(*session.ax,
                                       session.ax->addApp(Bench::SimulatedAppSession::pid, "Mail"));
    Platform::SimulatedNodeBuilder window = app.add("AXWindow");
    window.title("Inbox").frame({{0, 0}, {800, 600}});
    const SimulatedNodeId box = window.add("AXCheckBox")
                                    .title("Flagged")
                                    .value(AXValue::ofInteger(0))
                                    .actions({"AXPress"})
                                    .onAction("AXPress", toggle)
                                    .id();
    for (std::int64_t label = 3; label < state.range(0); ++label) {
        window.add("AXStaticText").value(AXValue::ofText("Message " + std::to_string(label)));
    }
    pressRepeatedly(state, session.services(), *session.ax, box, Bench::SimulatedAppSession::pid);
}
BENCHMARK(BM_ActionWithoutRefresh)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_ActionWithoutRefreshOnDemoSettings(benchmark::State& state) {
    const auto clock = std::make_shared<Platform::FakeClock>();
    const auto desktop = Platform::DemoDesktop::make(clock);
    SimulatedAccessibility& ax = desktop->accessibility();
    const std::int32_t pid = desktop->launch(Platform::DemoDesktop::settingsBundleId, {}).value_or(0);
    const auto box = ax.findByIdentifier(pid, Platform::DemoAppTrees::settingsNotifications);
    pressRepeatedly(state, Platform::simulatedServices(desktop), ax, box.value_or(0), pid);
}
BENCHMARK(BM_ActionWithoutRefreshOnDemoSettings)->Unit(benchmark::kMicrosecond);

} // namespace
