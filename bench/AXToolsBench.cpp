// The element tools end to end on a large simulated app with zero per-call cost: find_elements
// scanning the whole tree for a text nothing carries, element_detail of a known reference, and
// get_changes against its baseline.
#include "AXKit/ToolKit/AXToolContext.h"
#include "AXKit/Tools/AXTools.h"
#include "LargeSimulatedApp.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

using namespace kestrio;

namespace {

constexpr std::int32_t pid = Bench::SimulatedAppSession::pid;

// The large app and the accessibility tools of one connection on it.
struct ToolsOnLargeApp : Bench::LargeApp {
    explicit ToolsOnLargeApp(std::int64_t elements)
        : LargeApp(elements),
          context(AXToolContext::forConnection(ToolContext::forPlatform(services()), nullptr, nullptr)),
          tools(AXTools::all(context)) {}

    const Tool& tool(const std::string& name) const {
        for (const ToolPtr& tool : tools) {
            if (tool->name() == name) {
                return *tool;
            }
        }
        throw std::invalid_argument("no tool " + name);
    }

    AXToolContext context;
    ToolList tools;
};

void BM_FindElementsWholeTree(benchmark::State& state) {
    const ToolsOnLargeApp app(state.range(0));
    const Tool& find = app.tool("find_elements");
    const Json::Value arguments = {{"pid", pid}, {"query", "nowhere to be found"}, {"timeout", 30}};
    find.call(arguments);
    const std::uint64_t callsBefore = app.ax->totalCalls();
    for (auto _ : state) {
        benchmark::DoNotOptimize(find.call(arguments));
    }
    state.counters["callsPerElement"] = static_cast<double>(app.ax->totalCalls() - callsBefore) /
                                        static_cast<double>(state.iterations() * state.range(0));
}
BENCHMARK(BM_FindElementsWholeTree)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_ElementDetail(benchmark::State& state) {
    const ToolsOnLargeApp app(state.range(0));
    app.context.registry->snapshot(pid, 64, 1e9);
    const Json::Value arguments = {{"ref", "e" + std::to_string(state.range(0) / 2)}};
    const Tool& detail = app.tool("element_detail");
    if (detail.call(arguments).find("stale_ref") != std::string::npos) {
        state.SkipWithError("the reference does not resolve");
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(detail.call(arguments));
    }
}
BENCHMARK(BM_ElementDetail)->Arg(10'000)->Unit(benchmark::kMicrosecond);

void BM_GetChangesTool(benchmark::State& state) {
    const ToolsOnLargeApp app(state.range(0));
    const Tool& changes = app.tool("get_changes");
    const Json::Value arguments = {{"pid", pid}, {"depth", 64}};
    changes.call(arguments);
    changes.call(arguments); // after the registry's first pruning pass
    for (auto _ : state) {
        benchmark::DoNotOptimize(changes.call(arguments));
    }
}
BENCHMARK(BM_GetChangesTool)->Arg(10'000)->Unit(benchmark::kMillisecond);

} // namespace
