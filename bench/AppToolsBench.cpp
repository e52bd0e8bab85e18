// The app-level tools end to end on a running 10,000-element simulated app with zero call cost, on a
// simulated desktop: control_app (resolve, walk every element with references, store the tree, render
// the hierarchy) and app (resolve, walk, store, project the summary with its guidance), each with the
// platform calls it makes per element.
#include "AXKit/ToolKit/AXToolContext.h"
#include "AXKit/Tools/AXTools.h"
#include "LargeSimulatedApp.h"
#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedServices.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

using namespace kestrio;

namespace {

// A desktop running only the large app, and the accessibility tools of one connection on it.
struct DesktopWithLargeApp {
    explicit DesktopWithLargeApp(std::int64_t elements) {
        Platform::SimulatedAppSpec spec;
        spec.bundleId = "local.bench.ledger";
        spec.name = "Ledger";
        spec.bundlePath = "/Applications/Ledger.app";
        spec.onLaunch = [elements](Platform::SimulatedDesktop& session, std::int32_t pid) {
            Platform::SimulatedAccessibility& ax = session.accessibility();
            Bench::fillLedger({ax, *ax.appRoot(pid)}, elements);
        };
        desktop->install(spec);
        desktop->launch(spec.bundleId, {});
    }

    const Tool& tool(const std::string& name) const {
        for (const ToolPtr& tool : tools) {
            if (tool->name() == name) {
                return *tool;
            }
        }
        throw std::invalid_argument("no tool " + name);
    }

    std::shared_ptr<Platform::FakeClock> clock = std::make_shared<Platform::FakeClock>();
    std::shared_ptr<Platform::SimulatedDesktop> desktop = std::make_shared<Platform::SimulatedDesktop>(clock);
    AXToolContext context = AXToolContext::forConnection(
        ToolContext::forPlatform(Platform::simulatedServices(desktop)), nullptr, nullptr);
    ToolList tools = AXTools::all(context);
};

// Calls the tool until the benchmark ends, after one call that issues the references; reports the
// platform calls per element of one call.
void runTool(benchmark::State& state, const std::string& name, const Json::Value& arguments) {
    const DesktopWithLargeApp session(state.range(0));
    const Tool& tool = session.tool(name);
    if (tool.call(arguments).find("\"success\" : true") == std::string::npos) {
        state.SkipWithError("the tool did not answer the app");
        return;
    }
    const std::uint64_t callsBefore = session.desktop->accessibility().totalCalls();
    for (auto _ : state) {
        benchmark::DoNotOptimize(tool.call(arguments));
    }
    state.counters["callsPerElement"] =
        static_cast<double>(session.desktop->accessibility().totalCalls() - callsBefore) /
        static_cast<double>(state.iterations() * state.range(0));
}

void BM_ControlAppTool(benchmark::State& state) {
    runTool(state, "control_app", {{"identity", "Ledger"}});
}
BENCHMARK(BM_ControlAppTool)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_AppTool(benchmark::State& state) {
    runTool(state, "app", {{"identity", "Ledger"}, {"activate", false}});
}
BENCHMARK(BM_AppTool)->Arg(10'000)->Unit(benchmark::kMillisecond);

} // namespace
