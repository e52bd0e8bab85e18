// The control app's monitor: a debug event received (parsed, kept, the visible rows rebuilt) with the
// list full at 500 events, and the visible rows rebuilt with all 500 shown.

#include "ControlApp/DebugEvent.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using kestrio::DebugEvent;
using kestrio::DebugEventList;

std::string eventText(int number) {
    return R"({"timestamp":"2025-01-31T09:15:02.123Z","sessionId":"6F1C","client":"relay","call":"tools/call click )" +
           std::to_string(number) + R"(","response":")" + std::string(400, 'r') + R"("})";
}

DebugEventList fullList() {
    DebugEventList list;
    for (int number = 0; number < static_cast<int>(DebugEventList::capacity); ++number) {
        list.append(*DebugEvent::parsed(eventText(number), static_cast<std::uint64_t>(number)));
    }
    return list;
}

void BM_ReceiveEventIntoFullList(benchmark::State& state) {
    DebugEventList list = fullList();
    const std::string text = eventText(1000);
    std::uint64_t id = 1000;
    for (auto _ : state) {
        auto event = DebugEvent::parsed(text, ++id);
        list.append(std::move(*event));
        benchmark::DoNotOptimize(list.visible(false));
    }
}
BENCHMARK(BM_ReceiveEventIntoFullList);

void BM_RebuildAllVisibleRows(benchmark::State& state) {
    const DebugEventList list = fullList();
    for (auto _ : state) {
        benchmark::DoNotOptimize(list.visible(true));
    }
}
BENCHMARK(BM_RebuildAllVisibleRows);

} // namespace
