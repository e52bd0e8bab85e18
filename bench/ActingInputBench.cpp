// press and type end to end on a 1,000-element simulated app with zero per-call cost, on virtual time:
// press finds its button by name, presses it inside the settle engine and walks the button's window
// again; type inserts through the accessibility API inside the settle engine and walks the field's
// parent again. Each call changes what the app shows, so the settle sees a change and then its quiet.
#include "AXKit/ControlWalker.h"
#include "AXKit/ToolKit/AXToolContext.h"
#include "AXKit/Tools/AXTools.h"
#include "LargeSimulatedApp.h"
#include "Support/FakeEventPoster.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

using namespace kestrio;

namespace {

constexpr std::int32_t pid = Bench::SimulatedAppSession::pid;
constexpr std::int64_t elements = 1'000;

// The large app with a status line, a button that flips it and a notes field, the app's tree stored
// as control_app leaves it, and the accessibility tools of one connection on it.
struct ActingOnLargeApp : Bench::LargeApp {
    ActingOnLargeApp()
        : LargeApp(elements),
          context(AXToolContext::forConnection(ToolContext::forPlatform(inputServices()), nullptr, nullptr)),
          tools(AXTools::all(context)) {
        Platform::SimulatedNodeBuilder window(*ax, ax->children(*ax->appRoot(pid)).front());
        const Platform::SimulatedNodeId status = window.add("AXStaticText")
                                                     .value(Platform::AXValue::ofText("idle"))
                                                     .frame({{0, 0}, {200, 20}})
                                                     .id();
        window.add("AXButton")
            .title("Recalculate")
            .frame({{220, 0}, {100, 20}})
            .actions({"AXPress"})
            .onAction("AXPress", [status](Platform::SimulatedAccessibility& sim, Platform::SimulatedNodeId) {
                const auto shown = sim.attribute(status, "AXValue");
                const bool idle = shown && shown->asText() && *shown->asText() == "idle";
                sim.setAttribute(status, "AXValue", Platform::AXValue::ofText(idle ? "busy" : "idle"));
                return Platform::AXError::success;
            });
        notes = window.add("AXTextField").editableText("").frame({{340, 0}, {200, 20}}).id();
        context.registry->storeControlTree(
            ControlWalker::build(AXElement::application(*ax, pid), *context.registry, pid,
                                 Platform::Deadline(*clock, 1e6), std::nullopt),
            pid);
    }

    Platform::Services inputServices() const {
        Platform::Services withInput = services();
        withInput.eventPoster = std::make_shared<TestSupport::FakeEventPoster>();
        return withInput;
    }

    const Tool& tool(const std::string& name) const {
        for (const ToolPtr& tool : tools) {
            if (tool->name() == name) {
                return *tool;
            }
        }
        throw std::invalid_argument("no tool " + name);
    }

    // Runs the call over and over, counting the platform calls each one makes.
    void measure(benchmark::State& state, const std::string& name, const Json::Value& arguments) const {
        const Tool& acting = tool(name);
        const std::string first = acting.call(arguments);
        if (first.find("\"hierarchy\"") == std::string::npos) {
            state.SkipWithError(first.c_str());
            return;
        }
        const std::uint64_t callsBefore = ax->totalCalls();
        for (auto _ : state) {
            benchmark::DoNotOptimize(acting.call(arguments));
        }
        state.counters["platformCallsPerCall"] =
            static_cast<double>(ax->totalCalls() - callsBefore) / static_cast<double>(state.iterations());
    }

    AXToolContext context;
    ToolList tools;
    Platform::SimulatedNodeId notes = 0;
};

void BM_PressByNameWithSettleAndWindowRewalk(benchmark::State& state) {
    const ActingOnLargeApp app;
    app.measure(state, "press", {{"pid", pid}, {"name", "Recalculate"}});
}
BENCHMARK(BM_PressByNameWithSettleAndWindowRewalk)->Unit(benchmark::kMillisecond);

void BM_TypeThroughTheApiWithSettle(benchmark::State& state) {
    const ActingOnLargeApp app;
    const std::string ref = app.context.registry->handle(AXElement(*app.ax, app.ax->handle(app.notes)), pid);
    app.measure(state, "type", {{"ref", ref}, {"text", "x"}});
}
BENCHMARK(BM_TypeThroughTheApiWithSettle)->Unit(benchmark::kMillisecond);

} // namespace
