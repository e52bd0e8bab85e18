// The control-tree walker on large simulated apps with zero per-call cost: a full walk that issues
// every reference, a walk again over known references, and the platform calls it makes per element.
#include "AXKit/ControlWalker.h"
#include "AXKit/ElementRegistry.h"
#include "KestrioMCPCore/Control/ControlTree.h"
#include "Platform/Simulated/SimulatedNodeBuilder.h"
#include "SimulatedAppSession.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace kestrio;
using Platform::AXValue;
using Platform::SimulatedNodeBuilder;

namespace {

// An app of about `elements` nodes: a window with a toolbar and a table whose rows are all visible
// (five nodes per row: the row, a name, an editable amount, a date, a button).
struct LargeApp : Bench::SimulatedAppSession {
    explicit LargeApp(std::int64_t elements) {
        SimulatedNodeBuilder app(*ax, ax->addApp(pid, "Ledger"));
        SimulatedNodeBuilder window = app.add("AXWindow");
        window.subrole("AXStandardWindow").title("Ledger").frame({{0, 0}, {1200, 800}}).actions({"AXRaise"});
        SimulatedNodeBuilder toolbar = window.add("AXToolbar");
        for (const char* title : {"New", "Open", "Save", "Print"}) {
            toolbar.add("AXButton")
                .title(title)
                .actions({"AXPress"})
                .attribute("AXEnabled", AXValue::ofBoolean(true));
        }
        SimulatedNodeBuilder table = window.add("AXTable");
        table.identifier("documents");
        std::vector<AXValue> rows;
        for (std::int64_t row = 0; row * 5 + 8 < elements; ++row) {
            SimulatedNodeBuilder r = table.add("AXRow");
            r.subrole("AXTableRow")
                .actions({"AXShowMenu"})
                .attribute("AXSelected", AXValue::ofBoolean(false), true);
            r.add("AXStaticText").value(AXValue::ofText("Quarterly report " + std::to_string(row)));
            r.add("AXTextField").identifier("amount").value(AXValue::ofText("12,345.67 EUR"), true);
            r.add("AXStaticText").value(AXValue::ofText("14 March 2026, 09:41"));
            r.add("AXButton").title("Open").actions({"AXPress"});
            rows.push_back(AXValue::ofElement(ax->handle(r.id())));
        }
        table.attribute("AXRowCount", AXValue::ofInteger(static_cast<std::int64_t>(rows.size())));
        table.attribute("AXVisibleRows", AXValue::ofArray(std::move(rows)));
    }

    ControlNode walk(ElementRegistry& registry) const {
        return ControlWalker::build(AXElement::application(*ax, pid), registry, pid,
                                    Platform::Deadline(*clock, 1e6), std::nullopt);
    }
};

// Every reference issued afresh: a new registry per walk (made and dropped outside the timing).
void BM_WalkIssuingReferences(benchmark::State& state) {
    const LargeApp app(state.range(0));
    std::size_t nodes = 0;
    std::uint64_t calls = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto registry = app.registry();
        const std::uint64_t before = app.ax->totalCalls();
        state.ResumeTiming();
        ControlNode tree = app.walk(*registry);
        state.PauseTiming();
        calls = app.ax->totalCalls() - before;
        nodes = ControlTree::nodeCount(tree);
        tree = {};
        registry.reset();
        state.ResumeTiming();
    }
    state.counters["nodes"] = static_cast<double>(nodes);
    state.counters["callsPerElement"] = static_cast<double>(calls) / static_cast<double>(nodes);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WalkIssuingReferences)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// The same app walked again: every element already has its reference.
void BM_WalkKnownReferences(benchmark::State& state) {
    const LargeApp app(state.range(0));
    auto registry = app.registry();
    app.walk(*registry);
    for (auto _ : state) {
        benchmark::DoNotOptimize(app.walk(*registry));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WalkKnownReferences)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

} // namespace

// The reads a walk makes, element by element, with no walk around them: the floor under a walk.
void BM_ReadsAlone(benchmark::State& state) {
    const LargeApp app(state.range(0));
    auto registry = app.registry();
    const ControlNode tree = app.walk(*registry);
    std::vector<AXElement> elements;
    std::vector<const ControlNode*> pending{&tree};
    while (!pending.empty()) {
        const ControlNode* node = pending.back();
        pending.pop_back();
        elements.push_back(*registry->element(node->ref));
        for (const ControlNode& child : node->children) {
            pending.push_back(&child);
        }
    }
    for (auto _ : state) {
        for (const AXElement& element : elements) {
            element.setMessagingTimeout(1.0f);
            benchmark::DoNotOptimize(element.snapshotAttributes());
            benchmark::DoNotOptimize(element.rawActionNames());
            benchmark::DoNotOptimize(element.booleanAttributes());
            element.setMessagingTimeout(0.0f);
        }
    }
}
BENCHMARK(BM_ReadsAlone)->Arg(10'000)->Unit(benchmark::kMillisecond);
