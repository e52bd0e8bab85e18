// JSONText::from on a 1 MB object of strings and numbers: the writer every tool result goes through.

#include "KestrioMCPCore/ToolKit/JSONText.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace kestrio;

// Rows of a listing, as tools answer them: texts (some with slashes, quotes and non-ASCII), integers
// and fractions, about 1 MB once written.
Json::Value megabyteObject() {
    Json::Value rows = Json::Value::array();
    for (int i = 0; rows.dump().size() < 1'000'000;) {
        for (int j = 0; j < 100; ++j, ++i) {
            rows.push_back(
                {{"ref", "e" + std::to_string(i)},
                 {"title", "Window \"" + std::to_string(i) + "\" \u2014 /Users/someone/Documents/caf\u00e9"},
                 {"x", i * 3},
                 {"width", i * 0.25 + 0.5},
                 {"enabled", i % 2 == 0}});
        }
    }
    return {{"ok", true}, {"rows", rows}};
}

void jsonTextFromMegabyte(benchmark::State& state) {
    const Json::Value value = megabyteObject();
    const std::size_t bytes = JSONText::from(value).size();
    for (auto _ : state) {
        benchmark::DoNotOptimize(JSONText::from(value));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["outputBytes"] = static_cast<double>(bytes);
}
BENCHMARK(jsonTextFromMegabyte)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

} // namespace
