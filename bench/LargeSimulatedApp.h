#pragma once

// The large app the accessibility benchmarks read.
#include "Platform/Simulated/SimulatedNodeBuilder.h"
#include "SimulatedAppSession.h"

#include <cstdint>
#include <string>

namespace kestrio::Bench {

// Fills an app's root with a window and a document table: `elements` nodes in all, five per row (the
// row, a name, an editable amount, a date, a button).
inline void fillLedger(Platform::SimulatedNodeBuilder app, std::int64_t elements) {
    Platform::SimulatedNodeBuilder window = app.add("AXWindow");
    window.subrole("AXStandardWindow").title("Ledger — Quarterly").frame({{0, 0}, {1200, 800}});
    Platform::SimulatedNodeBuilder table = window.add("AXTable");
    table.identifier("documents").frame({{0, 40}, {1200, 760}});
    for (std::int64_t row = 0; row * 5 + 3 < elements; ++row) {
        const double y = 40.0 + 22 * static_cast<double>(row);
        Platform::SimulatedNodeBuilder r = table.add("AXRow");
        r.subrole("AXTableRow").frame({{0, y}, {1200, 22}}).actions({"AXShowMenu"});
        r.add("AXStaticText")
            .value(Platform::AXValue::ofText("Quarterly report " + std::to_string(row)))
            .frame({{20, y}, {300, 20}});
        r.add("AXTextField")
            .identifier("amount")
            .value(Platform::AXValue::ofText("12,345.67 EUR"), true)
            .frame({{330, y}, {120, 20}});
        r.add("AXStaticText")
            .value(Platform::AXValue::ofText("14 March 2026, 09:41"))
            .frame({{460, y}, {140, 20}});
        r.add("AXButton").title("Open").frame({{620, y}, {24, 20}}).actions({"AXPress"});
    }
}

// That app alone in a session of its own.
struct LargeApp : SimulatedAppSession {
    explicit LargeApp(std::int64_t elements) { fillLedger({*ax, ax->addApp(pid, "Ledger")}, elements); }
};

} // namespace kestrio::Bench
