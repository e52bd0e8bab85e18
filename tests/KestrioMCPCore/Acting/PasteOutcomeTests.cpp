/*
 * Checks that each of the five ClipboardRestore values converts to its snake_case raw text and
 * back, that parsing rejects empty text, other letter cases and the camelCase spelling, and that a
 * PasteOutcome holds posted, clipboardRestore and heldMs as given.
 */
#include "KestrioMCPCore/Acting/PasteOutcome.h"

#include <gtest/gtest.h>

using namespace kestrio;

TEST(PasteOutcomeRestore, ConvertsToAndFromRawTexts) {
    using Restore = PasteOutcome::ClipboardRestore;
    const std::pair<Restore, const char*> cases[] = {
        {Restore::restored, "restored"},
        {Restore::restoredWithoutPromises, "restored_without_promises"},
        {Restore::skippedExternalWrite, "skipped_external_write"},
        {Restore::failed, "failed"},
        {Restore::nothingToRestore, "nothing_to_restore"},
    };
    for (const auto& [restore, raw] : cases) {
        EXPECT_EQ(PasteOutcome::rawValue(restore), raw);
        EXPECT_EQ(PasteOutcome::clipboardRestoreFromRaw(raw), restore);
    }
    // Parsing is exact: only the lower-case snake_case spellings listed above map back to a value.
    for (const char* raw : {"", "Restored", "RESTORED_WITHOUT_PROMISES", "restoredWithoutPromises"}) {
        EXPECT_EQ(PasteOutcome::clipboardRestoreFromRaw(raw), std::nullopt) << raw;
    }
    const PasteOutcome outcome{true, Restore::failed, 42};
    EXPECT_TRUE(outcome.posted);
    EXPECT_EQ(outcome.clipboardRestore, Restore::failed);
    EXPECT_EQ(outcome.heldMs, 42);
}
