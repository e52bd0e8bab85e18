#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrio {

// The result of typing text by way of the pasteboard.
struct PasteOutcome {
    // What became of the pasteboard contents the user had before the paste.
    enum class ClipboardRestore {
        restored,                // put back
        restoredWithoutPromises, // put back, less the types whose data was only promised
        skippedExternalWrite,    // another program wrote the pasteboard meanwhile; its write stands
        failed,                  // putting them back failed: they are lost
        nothingToRestore,        // the pasteboard was empty and is left empty again
    };

    // The raw text by which a restore case is reported ("restored_without_promises", …).
    static std::string_view rawValue(ClipboardRestore restore);
    // Nothing for a text that is none of the five raw values (letter case included).
    static std::optional<ClipboardRestore> clipboardRestoreFromRaw(std::string_view raw);

    bool posted = false;
    ClipboardRestore clipboardRestore = ClipboardRestore::nothingToRestore;
    // From the start of the paste until its restore step ended: how long the user's pasteboard was held.
    std::int64_t heldMs = 0;
};

} // namespace kestrio
