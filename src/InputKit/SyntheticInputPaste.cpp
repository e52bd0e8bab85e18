#include "InputKit/KeyMap.h"
#include "InputKit/PasteboardSnapshot.h"
#include "InputKit/SyntheticInput.h"

#include <cmath>

namespace kestrio {

namespace {

using ClipboardRestore = PasteOutcome::ClipboardRestore;

constexpr std::int64_t nanosPerSecond = 1'000'000'000;
constexpr std::int64_t nanosPerMilli = 1'000'000;
constexpr std::int64_t holdWithProbeNanos = 2 * nanosPerSecond;
constexpr std::int64_t holdWithoutProbeNanos = 600 * nanosPerMilli;
constexpr double holdPollSeconds = 0.05;
constexpr std::string_view pasteChord = "cmd+v";

// The clock in whole nanoseconds. A virtual clock stepped by 0.05 s gathers floating-point error; read
// raw, twelve steps fall short of 0.6 s, cost the hold one more poll and the reported figure a
// millisecond.
std::int64_t monotonicNanos(const Platform::Clock& clock) {
    return std::llround(clock.monotonicNow() * 1e9);
}

// Writes the saved content back, once more at once when the first write fails.
ClipboardRestore restoreSaved(const PasteboardSnapshot& saved, Platform::Pasteboard& pasteboard) {
    if (!saved.writeBack(pasteboard) && !saved.writeBack(pasteboard)) {
        return ClipboardRestore::failed;
    }
    return saved.droppedPromisedTypes() ? ClipboardRestore::restoredWithoutPromises
                                        : ClipboardRestore::restored;
}

} // namespace

PasteOutcome SyntheticInput::paste(std::string_view text, const std::function<bool()>& consumed) {
    const std::lock_guard lock(pasteLock_);
    const std::int64_t start = monotonicNanos(clock_);
    const PasteboardSnapshot saved = PasteboardSnapshot::take(pasteboard_);
    pasteboard_.clearContents();
    PasteOutcome outcome;
    if (pasteboard_.setString(text, Platform::plainTextPasteboardType)) {
        const std::int64_t ownChangeCount = pasteboard_.changeCount();
        const auto chord = KeyMap::parse(pasteChord);
        outcome.posted = chord && post(*chord);
        if (outcome.posted) {
            holdUntilConsumed(ownChangeCount, consumed);
        }
        if (pasteboard_.changeCount() != ownChangeCount) {
            outcome.clipboardRestore = ClipboardRestore::skippedExternalWrite;
        } else if (saved.empty()) {
            pasteboard_.clearContents();
            outcome.clipboardRestore = ClipboardRestore::nothingToRestore;
        } else {
            outcome.clipboardRestore = restoreSaved(saved, pasteboard_);
        }
    } else {
        // The pasteboard was cleared for the text: an empty one is already as the user left it.
        outcome.clipboardRestore =
            saved.empty() ? ClipboardRestore::nothingToRestore : restoreSaved(saved, pasteboard_);
    }
    outcome.heldMs = (monotonicNanos(clock_) - start) / nanosPerMilli;
    return outcome;
}

void SyntheticInput::holdUntilConsumed(std::int64_t ownChangeCount, const std::function<bool()>& consumed) {
    const std::int64_t deadline =
        monotonicNanos(clock_) + (consumed ? holdWithProbeNanos : holdWithoutProbeNanos);
    while (pasteboard_.changeCount() == ownChangeCount && !(consumed && consumed())) {
        clock_.sleepFor(holdPollSeconds);
        if (monotonicNanos(clock_) >= deadline) {
            return;
        }
    }
}

} // namespace kestrio
