#pragma once

#include "KestrioMCPCore/Records/PasteOutcome.h"

#include <cstdint>
#include <optional>

namespace kestrio {

// What the type callback of the accessibility tools reports: whether the text was delivered, and how.
struct TypeOutcome {
    // Keystrokes: every character of the text was typed. A paste: the paste's own `posted`.
    bool posted = false;
    // Keystrokes: how many characters were typed; absent for a paste.
    std::optional<std::int64_t> typedCharacters;
    // Present exactly when the text went through the pasteboard.
    std::optional<PasteOutcome> paste;
};

} // namespace kestrio
