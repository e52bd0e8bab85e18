/*
 * Maps each clipboard restore case to the raw text that reports it and back, through one table
 * scanned linearly in both directions.
 */
#include "KestrioMCPCore/Acting/PasteOutcome.h"

#include <array>
#include <utility>

namespace kestrio {

namespace {

using ClipboardRestore = PasteOutcome::ClipboardRestore;

// Both lookups scan this table, so each case and each raw text must appear exactly once, or a
// round trip breaks.
constexpr std::array<std::pair<ClipboardRestore, std::string_view>, 5> rawValues = {{
    {ClipboardRestore::restored, "restored"},
    {ClipboardRestore::restoredWithoutPromises, "restored_without_promises"},
    {ClipboardRestore::skippedExternalWrite, "skipped_external_write"},
    {ClipboardRestore::failed, "failed"},
    {ClipboardRestore::nothingToRestore, "nothing_to_restore"},
}};

} // namespace

std::string_view PasteOutcome::rawValue(ClipboardRestore restore) {
    for (const auto& [value, raw] : rawValues) {
        if (value == restore) {
            return raw;
        }
    }
    // Only a value outside the five listed cases reaches here.
    return {};
}

std::optional<PasteOutcome::ClipboardRestore> PasteOutcome::clipboardRestoreFromRaw(std::string_view raw) {
    for (const auto& [value, text] : rawValues) {
        // An exact byte match: "Restored" or " restored" finds nothing.
        if (text == raw) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace kestrio
