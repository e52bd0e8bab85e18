// Diffing two raw snapshots of a large app: 10,000 elements, 1% of them changed between the two.
#include "KestrioMCPCore/Snapshot/Diff.h"
#include "KestrioMCPCore/Snapshot/LocatorMatcher.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace kestrio;

namespace {

// A window with a toolbar and a table of `rows` rows of four cells each (a text, a value, a date, a
// button), the shape and texts of a real document list. With `changed`, one row in twenty has
// another value or position, one row is gone and one is new.
ElementNode snapshot(int rows, bool changed) {
    // next numbers the refs in creation order; serial counts how many times touched() has been
    // called.
    int next = 1;
    int serial = 0;
    auto ref = [&] { return "e" + std::to_string(next++); };
    // serial only advances when changed is set, thanks to the short circuit; each row calls
    // touched() twice, so every fortieth call, one in twenty rows, returns true.
    auto touched = [&] { return changed && ++serial % 40 == 0; };

    std::vector<ElementNode> toolbar;
    for (const char* name : {"New Document", "Open…", "Share", "Search", "Sidebar"}) {
        // The button's x position is taken from the number of buttons already added, so the
        // buttons sit 40 points apart from x = 100.
        toolbar.emplace_back(ref(), "AXButton", std::nullopt, std::string("toolbar.") + name, name,
                             std::nullopt, Platform::Rect{{100.0 + 40 * toolbar.size(), 10}, {32, 28}},
                             std::vector<std::string>{"AXPress"}, false, std::vector<ElementNode>{});
    }
    std::vector<ElementNode> tableRows;
    for (int row = 0; row < rows; ++row) {
        // The row's ref is taken before its cells', so a row's number is one below its first
        // cell's.
        const std::string rowRef = ref();
        // Rows are stacked 22 points apart starting at y = 60.
        const double y = 60.0 + 22 * row;
        std::vector<ElementNode> cells;
        cells.emplace_back(ref(), "AXStaticText", std::nullopt, std::nullopt, std::nullopt,
                           "Quarterly report " + std::to_string(row) + " — draft for the finance team",
                           Platform::Rect{{20, y}, {300, 20}}, std::vector<std::string>{}, false,
                           std::vector<ElementNode>{});
        cells.emplace_back(ref(), "AXTextField", std::nullopt, "amount", std::nullopt,
                           touched() ? "12,345.67 EUR (edited)" : "12,345.67 EUR",
                           Platform::Rect{{330, y}, {120, 20}}, std::vector<std::string>{"AXConfirm"}, true,
                           std::vector<ElementNode>{});
        cells.emplace_back(ref(), "AXStaticText", std::nullopt, std::nullopt, std::nullopt,
                           "14 March 2026, 09:41", Platform::Rect{{touched() ? 470.5 : 460.0, y}, {140, 20}},
                           std::vector<std::string>{}, false, std::vector<ElementNode>{});
        cells.emplace_back(ref(), "AXButton", std::nullopt, std::nullopt, "Open in New Window", std::nullopt,
                           Platform::Rect{{620, y}, {24, 20}},
                           std::vector<std::string>{"AXPress", "AXShowMenu"}, false,
                           std::vector<ElementNode>{});
        // Row 7's refs are already consumed before it is dropped, so every later element keeps the
        // same ref in both snapshots and matches up in the diff.
        if (changed && row == 7) {
            continue; // gone, with its cells
        }
        tableRows.emplace_back(rowRef, "AXRow", "AXTableRow", std::nullopt, std::nullopt, std::nullopt,
                               Platform::Rect{{0, y}, {700, 22}}, std::vector<std::string>{"AXShowMenu"},
                               false, std::move(cells));
    }
    if (changed) {
        // The new row takes a fixed ref outside the sequential range and has no children, so it
        // shows up as one added element.
        tableRows.emplace_back("e999999", "AXRow", "AXTableRow", std::nullopt, std::nullopt, std::nullopt,
                               Platform::Rect{{0, 0}, {700, 22}}, std::vector<std::string>{}, false,
                               std::vector<ElementNode>{});
    }
    std::vector<ElementNode> content;
    // The toolbar and table refs are taken after all rows; because skipped refs are still
    // consumed, they get the same numbers in both snapshots.
    content.emplace_back(ref(), "AXToolbar", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                         Platform::Rect{{0, 0}, {1200, 40}}, std::vector<std::string>{}, false,
                         std::move(toolbar));
    content.emplace_back(ref(), "AXTable", std::nullopt, "documents", "Documents", std::nullopt,
                         Platform::Rect{{0, 50}, {1200, 800}}, std::vector<std::string>{}, false,
                         std::move(tableRows));
    // The window's ref is fixed at e0 in both snapshots.
    return ElementNode("e0", "AXWindow", "AXStandardWindow", std::nullopt, "Documents — Ledger", std::nullopt,
                       Platform::Rect{{0, 0}, {1200, 900}}, std::vector<std::string>{"AXRaise"}, false,
                       std::move(content));
}

// 1,999 rows of five elements plus the window, toolbar, buttons and table: 10,003 elements.
constexpr int rows = 1999;

void BM_DiffComputeTrees(benchmark::State& state) {
    const ElementNode before = snapshot(rows, false);
    const ElementNode after = snapshot(rows, true);
    std::size_t entries = 0;
    for (auto _ : state) {
        const ElementDiff diff = Diff::compute(before, after);
        // entries keeps the last iteration's count of added, removed and changed elements.
        entries = diff.added.size() + diff.removed.size() + diff.changed.size();
        benchmark::DoNotOptimize(diff);
    }
    // The element count is taken once after the loop, outside the timing.
    state.counters["elements"] = static_cast<double>(Diff::flatten(before).size());
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_DiffComputeTrees)->Unit(benchmark::kMillisecond);

void BM_DiffComputeMaps(benchmark::State& state) {
    // Both snapshots are flattened before the loop, so only the comparison of the flat maps is
    // timed.
    const Diff::FlatSnapshot before = Diff::flatten(snapshot(rows, false));
    const Diff::FlatSnapshot after = Diff::flatten(snapshot(rows, true));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Diff::compute(before, after, false));
    }
}
BENCHMARK(BM_DiffComputeMaps)->Unit(benchmark::kMillisecond);

void BM_DiffFlatten(benchmark::State& state) {
    const ElementNode tree = snapshot(rows, false);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Diff::flatten(tree));
    }
}
BENCHMARK(BM_DiffFlatten)->Unit(benchmark::kMillisecond);

void BM_LocatorResolve(benchmark::State& state) {
    const ElementNode tree = snapshot(rows, false);
    // The remembered locator names the AXTextField role and the AXRow, AXTable, AXWindow roles
    // above it, a path that each row's amount field has.
    const Locator remembered{"AXTextField", std::nullopt, std::nullopt, 0, {"AXRow", "AXTable", "AXWindow"}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(LocatorMatcher::resolve(remembered, tree));
    }
}
BENCHMARK(BM_LocatorResolve)->Unit(benchmark::kMillisecond);

} // namespace
