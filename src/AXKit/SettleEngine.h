#pragma once

#include "AXKit/ElementRegistry.h"
#include "KestrioMCPCore/Acting/QuiescenceConfig.h"
#include "KestrioMCPCore/Snapshot/ElementDiff.h"

#include <cstdint>
#include <functional>

namespace kestrio {

// Act, wait for the interface to react and go quiet, and report what changed: a raw snapshot of the
// app before the action, polls of cheap tree signatures after it, and a second raw snapshot diffed
// against the first. Both snapshots go through the connection's registry, so elements keep their
// references between them and the diff is keyed by reference.
//
// Holds nothing but the registry: make one per call. It runs on the registry's connection queue,
// blocks it while it sleeps and walks, and never fails: every difficulty ends in an outcome.
class SettleEngine final {
public:
    struct SettleOutcome {
        // The interface was seen quiet: no change within the first-change window, or no structural
        // change for `idleMs` after one. False only when `capMs` ran out first.
        bool quiesced = false;
        // Monotonic milliseconds from the end of the action to the end of the second snapshot.
        std::int64_t settledAfterMs = 0;
        ElementDiff diff{};
        // A snapshot was partial (cut short by its budget, or the app itself did not answer): removals
        // are left out of the diff. Below an element that did not answer they are left out anyway, and
        // the diff names the element (ElementDiff::unreadBelow).
        bool diffPartial = false;

        bool operator==(const SettleOutcome&) const = default;
    };

    explicit SettleEngine(ElementRegistry& session) : session_(session) {}

    // Calls `action` exactly once, on this thread. `maxDepth` limits both snapshots and every
    // signature walk; the pause between polls is `pollIntervalMs`.
    SettleOutcome actAndSettle(std::int32_t pid, std::int64_t maxDepth, const QuiescenceConfig& config,
                               std::int64_t pollIntervalMs, const std::function<void()>& action);

private:
    ElementRegistry& session_;
};

} // namespace kestrio
