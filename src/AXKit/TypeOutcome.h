#pragma once

#include "KestrioMCPCore/Acting/PasteOutcome.h"

#include <cstdint>
#include <optional>

namespace kestrio {

// What the type callback did with a text: typed it as keystrokes or pasted it.
struct TypeOutcome {
    // The input was delivered: every character typed, or the paste's own `posted`.
    bool posted = false;
    // Keystrokes: how many characters were typed. Absent for a paste.
    std::optional<std::int64_t> typedCharacters;
    // Present exactly when the text went through the pasteboard.
    std::optional<PasteOutcome> paste;
};

} // namespace kestrio
