// The element registry on a large simulated app with zero per-call cost: a raw snapshot, a change
// query against a baseline, resolving a live reference, and the memory a registry holds per reference.
#include "AXKit/AXSnapshot.h"
#include "AXKit/ElementRegistry.h"
#include "LargeSimulatedApp.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <string>

using namespace kestrio;
using Bench::LargeApp;

namespace {

constexpr std::int32_t pid = Bench::SimulatedAppSession::pid;

void BM_Snapshot(benchmark::State& state) {
    const LargeApp app(state.range(0));
    const auto registry = app.registry();
    // References issued once, and the first pruning pass (which probes every reference once every
    // 30 s) out of the way: what remains is the cost of every later snapshot.
    registry->snapshot(pid, 64, 1e9);
    registry->snapshot(pid, 64, 1e9);
    const std::uint64_t callsBefore = app.ax->totalCalls();
    std::size_t nodes = registry->referenceCount();
    for (auto _ : state) {
        benchmark::DoNotOptimize(registry->snapshot(pid, 64, 1e9));
    }
    state.counters["elements"] = static_cast<double>(nodes);
    state.counters["callsPerElement"] = static_cast<double>(app.ax->totalCalls() - callsBefore) /
                                        static_cast<double>(state.iterations() * nodes);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Snapshot)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Complexity();

// The same walk without a registry: every element named by one fixed text, no locators.
void BM_RawBuild(benchmark::State& state) {
    const LargeApp app(state.range(0));
    const AXElement root = AXElement::application(*app.ax, pid);
    for (auto _ : state) {
        benchmark::DoNotOptimize(AXSnapshot::build(root, 64, Platform::Deadline(*app.clock, 1e12),
                                                   [](const AXElement&) { return std::string("x"); }));
    }
}
BENCHMARK(BM_RawBuild)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// A change query: a snapshot, flattening and the diff against the previous baseline.
void BM_GetChanges(benchmark::State& state) {
    const LargeApp app(state.range(0));
    const auto registry = app.registry();
    registry->getChanges(pid, 64);
    registry->getChanges(pid, 64); // after the first pruning pass, as in BM_Snapshot
    for (auto _ : state) {
        benchmark::DoNotOptimize(registry->getChanges(pid, 64));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_GetChanges)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_ResolveLive(benchmark::State& state) {
    const LargeApp app(state.range(0));
    const auto registry = app.registry();
    registry->snapshot(pid, 64, 1e9);
    const std::string ref = "e" + std::to_string(state.range(0) / 2);
    if (!registry->resolve(ref).isResolved()) {
        state.SkipWithError("the reference does not resolve");
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(registry->resolve(ref));
    }
}
BENCHMARK(BM_ResolveLive)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// Heap bytes a registry keeps for every reference of a snapshotted app (element handle, locator,
// process record, reverse map), measured once.
void BM_MemoryPerReference(benchmark::State& state) {
    const LargeApp app(state.range(0));
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        auto registry = app.registry();
        registry->snapshot(pid, 64, 1e9);
        const std::size_t after = mallinfo2().uordblks;
        state.counters["references"] = static_cast<double>(registry->referenceCount());
        state.counters["MB"] = static_cast<double>(after - before) / 1e6;
        state.counters["bytesPerReference"] =
            static_cast<double>(after - before) / static_cast<double>(registry->referenceCount());
    }
}
BENCHMARK(BM_MemoryPerReference)->Arg(100'000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
