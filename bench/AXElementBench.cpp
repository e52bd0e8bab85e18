// Walks every element of a 10,000-element simulated app through AXElement::snapshotAttributes and
// reports the platform calls made per element (the batch path must make one batched read each) and
// the wrapper's own CPU time per element: the whole walk minus the same walk made with raw batched
// calls, which is the backend's share.
#include "AXKit/AXElement.h"
#include "Platform/Simulated/FakeClock.h"
#include "Platform/Simulated/SimulatedAccessibility.h"
#include "Platform/Simulated/SimulatedNodeBuilder.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <deque>
#include <string>

using namespace kestrio;
using Platform::AXValue;
using Platform::SimulatedNodeBuilder;

namespace {

constexpr std::int32_t benchPid = 4242;
constexpr std::size_t elementCount = 10'000;
constexpr std::size_t fanOut = 10;

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// An app of exactly elementCount elements, breadth first, `fanOut` children each, shaped like
// controls: roles, titles, identifiers, frames, and values on a third of them.
std::shared_ptr<Platform::SimulatedAccessibility> makeApp() {
    auto ax = std::make_shared<Platform::SimulatedAccessibility>(std::make_shared<Platform::FakeClock>());
    std::deque<Platform::SimulatedNodeId> parents{ax->addApp(benchPid, "Bench")};
    std::size_t made = 1;
    while (made < elementCount) {
        const SimulatedNodeBuilder parent(*ax, parents.front());
        parents.pop_front();
        for (std::size_t index = 0; index < fanOut && made < elementCount; ++index, ++made) {
            SimulatedNodeBuilder node = parent.add(made % 7 == 0 ? "AXGroup" : "AXButton");
            node.title("Element " + std::to_string(made))
                .identifier("bench." + std::to_string(made))
                .frame({{static_cast<double>(made % 1000), static_cast<double>(made / 1000)}, {40, 20}});
            if (made % 3 == 0) {
                node.value(AXValue::ofFloat(static_cast<double>(made) / 7));
            }
            parents.push_back(node.id());
        }
    }
    return ax;
}

// The same walk on raw calls: one batched read per element, children taken from their slot.
std::size_t rawWalk(Platform::SimulatedAccessibility& ax) {
    std::deque<Platform::AXHandle> queue{ax.createApplication(benchPid)};
    std::size_t visited = 0;
    while (!queue.empty()) {
        AXValue values;
        ax.copyMultipleAttributeValues(queue.front(), AXElement::snapshotAttributeNames(),
                                       Platform::AXCopyOptions::none, values);
        queue.pop_front();
        ++visited;
        if (const auto* slots = values.asArray(); slots && slots->size() > 7) {
            if (const auto* children = (*slots)[7].asArray()) {
                for (const AXValue& child : *children) {
                    queue.push_back(*child.asElement());
                }
            }
        }
    }
    return visited;
}

std::size_t snapshotWalk(Platform::SimulatedAccessibility& ax) {
    std::deque<AXElement> queue{AXElement::application(ax, benchPid)};
    std::size_t visited = 0;
    while (!queue.empty()) {
        AXElement::SnapshotAttributes attributes = queue.front().snapshotAttributes();
        benchmark::DoNotOptimize(attributes);
        queue.pop_front();
        ++visited;
        for (AXElement& child : attributes.children) {
            queue.push_back(std::move(child));
        }
    }
    return visited;
}

void BM_SnapshotAttributesWalk(benchmark::State& state) {
    const auto ax = makeApp();
    double rawSeconds = 0;
    double wrappedSeconds = 0;
    std::size_t elements = 0;
    std::uint64_t calls = 0;
    std::uint64_t batchCalls = 0;
    for (auto _ : state) {
        double start = threadSeconds();
        benchmark::DoNotOptimize(rawWalk(*ax));
        rawSeconds += threadSeconds() - start;

        ax->clearCalls();
        start = threadSeconds();
        elements += snapshotWalk(*ax);
        wrappedSeconds += threadSeconds() - start;
        calls += ax->totalCalls();
        batchCalls += ax->callCount(Platform::SimulatedAccessibility::Call::copyMultiple);
    }
    const double perElement = 1e9 / static_cast<double>(elements);
    state.counters["elements"] = static_cast<double>(elements) / static_cast<double>(state.iterations());
    state.counters["callsPerElement"] = static_cast<double>(calls) / static_cast<double>(elements);
    state.counters["batchCallsPerElement"] = static_cast<double>(batchCalls) / static_cast<double>(elements);
    state.counters["backendNsPerElement"] = rawSeconds * perElement;
    state.counters["walkNsPerElement"] = wrappedSeconds * perElement;
    state.counters["ownNsPerElement"] = (wrappedSeconds - rawSeconds) * perElement;
}
BENCHMARK(BM_SnapshotAttributesWalk)->Unit(benchmark::kMillisecond);

} // namespace
