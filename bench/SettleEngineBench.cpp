// One settle as every acting tool runs it (depth 4, quiet after 400 ms, 100 ms polls) on simulated
// apps of growing size with zero per-call cost: two raw snapshots, the signature polls and the diff.
// Virtual time makes the waits free, so the figure is the engine's own work.
#include "AXKit/ElementRegistry.h"
#include "AXKit/SettleEngine.h"
#include "Platform/Simulated/FakeClock.h"
#include "Platform/Simulated/SimulatedAccessibility.h"
#include "Platform/Simulated/SimulatedNodeBuilder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace kestrio;
using Platform::AXValue;
using Platform::SimulatedNodeBuilder;

namespace {

constexpr std::int32_t pid = 5151;
constexpr QuiescenceConfig callerConfig{.idleMs = 400, .capMs = 3000, .firstChangeMs = 3000};

// A status line, then panels of ten buttons each: `elements` nodes in all, four levels deep.
struct PanelApp {
    explicit PanelApp(std::int64_t elements) {
        clock = std::make_shared<Platform::FakeClock>();
        ax = std::make_shared<Platform::SimulatedAccessibility>(clock);
        SimulatedNodeBuilder app(*ax, ax->addApp(pid, "Panels"));
        SimulatedNodeBuilder window = app.add("AXWindow");
        window.title("Panels").frame({{0, 0}, {1200, 800}});
        status = window.add("AXStaticText").value(AXValue::ofText("Ready")).id();
        for (std::int64_t made = 3; made + 11 <= elements; made += 11) {
            SimulatedNodeBuilder panel = window.add("AXGroup");
            for (int i = 0; i < 10; ++i) {
                panel.add("AXButton").title("Button " + std::to_string(i)).actions({"AXPress"});
            }
        }
    }

    std::shared_ptr<Platform::FakeClock> clock;
    std::shared_ptr<Platform::SimulatedAccessibility> ax;
    Platform::SimulatedNodeId status = 0;
};

void BM_ActAndSettle(benchmark::State& state) {
    const PanelApp app(state.range(0));
    Platform::Services services;
    services.clock = app.clock;
    services.accessibility = app.ax;
    ElementRegistry registry(services);
    int counter = 0;
    // The status line changes at once: seen at the first poll, then quiet four polls later.
    const auto action = [&] { app.ax->setAttribute(app.status, "AXValue", AXValue::ofInteger(++counter)); };
    SettleEngine(registry).actAndSettle(pid, 4, callerConfig, 100, action);
    for (auto _ : state) {
        benchmark::DoNotOptimize(SettleEngine(registry).actAndSettle(pid, 4, callerConfig, 100, action));
    }
    state.counters["elements"] = static_cast<double>(registry.referenceCount());
}
BENCHMARK(BM_ActAndSettle)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace
