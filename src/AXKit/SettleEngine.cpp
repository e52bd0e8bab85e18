#include "AXKit/SettleEngine.h"

#include "AXKit/AppSignatures.h"
#include "KestrioMCPCore/Snapshot/Diff.h"
#include "Platform/Deadline.h"

#include <algorithm>
#include <utility>

namespace kestrio {

namespace {

constexpr double snapshotBudgetSeconds = 10.0;
constexpr double firstWalkSeconds = 1.0;
// Poll walks get what is left of their window, within these bounds: a poll that starts after its
// window ran out during the sleep is still made, briefly, and what it finds still counts.
constexpr double minPollWalkSeconds = 0.05;
constexpr double maxPollWalkSeconds = 1.0;

// What the two waits after the action share.
struct Polling {
    Platform::Clock& clock;
    const AppSignatures& signatures;
    std::int64_t maxDepth;
    double pauseSeconds;

    Platform::Deadline pollDeadline(std::int64_t remainingMs) const {
        return Platform::Deadline(clock, std::clamp(static_cast<double>(remainingMs) / 1000.0,
                                                    minPollWalkSeconds, maxPollWalkSeconds));
    }
};

// True when a change against the state before the action shows within `firstChangeMs` of the end of
// the action. A walk that runs out of time counts as no change.
bool waitForFirstChange(const Polling& polling, std::int64_t baseline, const Platform::Stopwatch& sinceAction,
                        std::int64_t firstChangeMs) {
    while (sinceAction.elapsedMs() < firstChangeMs) {
        polling.clock.sleepFor(polling.pauseSeconds);
        const Platform::Deadline deadline = polling.pollDeadline(firstChangeMs - sinceAction.elapsedMs());
        const std::optional<std::int64_t> current = polling.signatures.change(polling.maxDepth, deadline);
        if (current && *current != baseline) {
            return true;
        }
    }
    return false;
}

// True when the structure stays unchanged for `idleMs` before `capMs` (counted from the start of
// this wait) runs out. Values are left out, so a clock or a progress bar that keeps ticking without
// changing the structure does not hold the wait up; a walk that runs out of time restarts the quiet
// clock.
bool waitForQuiet(const Polling& polling, std::int64_t idleMs, std::int64_t capMs) {
    AppSignatures::StructureWatch watch(
        polling.signatures.structural(polling.maxDepth, Platform::Deadline(polling.clock, firstWalkSeconds)));
    const Platform::Stopwatch sinceStart(polling.clock);
    std::int64_t lastChange = 0;
    while (sinceStart.elapsedMs() < capMs) {
        polling.clock.sleepFor(polling.pauseSeconds);
        const Platform::Deadline deadline = polling.pollDeadline(capMs - sinceStart.elapsedMs());
        if (watch.isChange(polling.signatures.structural(polling.maxDepth, deadline))) {
            lastChange = sinceStart.elapsedMs();
        }
        if (sinceStart.elapsedMs() - lastChange >= idleMs) {
            return true;
        }
    }
    return false;
}

} // namespace

SettleEngine::SettleOutcome SettleEngine::actAndSettle(std::int32_t pid, std::int64_t maxDepth,
                                                       const QuiescenceConfig& config,
                                                       std::int64_t pollIntervalMs,
                                                       const std::function<void()>& action) {
    Platform::Clock& clock = *session_.services().clock;
    const AppSignatures signatures(session_.services(), pid);

    const ElementRegistry::SnapshotResult before = session_.snapshot(pid, maxDepth, snapshotBudgetSeconds);
    const std::optional<std::int64_t> baseline =
        signatures.change(maxDepth, Platform::Deadline(clock, firstWalkSeconds));

    if (action) {
        action();
    }

    const Platform::Stopwatch sinceAction(clock);
    const Polling polling{clock, signatures, maxDepth, static_cast<double>(pollIntervalMs) / 1000.0};
    // Without a baseline there is nothing to compare with: the wait for quiet starts at once. No
    // change within the first window counts as quiet.
    const bool changed =
        !baseline || waitForFirstChange(polling, *baseline, sinceAction, config.firstChangeMs);
    const bool quiesced = !changed || waitForQuiet(polling, config.idleMs, config.capMs);

    const ElementRegistry::SnapshotResult after = session_.snapshot(pid, maxDepth, snapshotBudgetSeconds);
    const std::int64_t settledAfterMs = sinceAction.elapsedMs();
    const bool partial = before.partial || after.partial;
    // What the second snapshot could not read is taken as the first saw it.
    const Diff::FlatSnapshot beforeNodes = before.comparableNodes();
    ElementDiff diff = Diff::compute(beforeNodes, after.comparableNodes(beforeNodes), partial);
    diff.unreadBelow = after.unreadBelow;
    return SettleOutcome{
        .quiesced = quiesced,
        .settledAfterMs = settledAfterMs,
        .diff = std::move(diff),
        .diffPartial = partial,
    };
}

} // namespace kestrio
