#include "InputKit/KeyMap.h"
#include "InputKit/PasteboardSnapshot.h"
#include "InputKit/SyntheticInput.h"
#include "Platform/Deadline.h"

namespace kestrio {

namespace {

using ClipboardRestore = PasteOutcome::ClipboardRestore;

constexpr double holdWithProbeSeconds = 2.0;
constexpr double holdWithoutProbeSeconds = 0.6;
constexpr double holdPollSeconds = 0.05;
constexpr std::string_view pasteChord = "cmd+v";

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
    const Platform::Stopwatch held(clock_);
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
    outcome.heldMs = held.elapsedMs();
    return outcome;
}

void SyntheticInput::holdUntilConsumed(std::int64_t ownChangeCount, const std::function<bool()>& consumed) {
    const Platform::Deadline deadline(clock_, consumed ? holdWithProbeSeconds : holdWithoutProbeSeconds);
    while (pasteboard_.changeCount() == ownChangeCount && !(consumed && consumed())) {
        clock_.sleepFor(holdPollSeconds);
        if (deadline.expired()) {
            return;
        }
    }
}

} // namespace kestrio
