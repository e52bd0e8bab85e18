#pragma once

#include "Platform/Simulated/SimulatedElementStore.h"
#include "Platform/Simulated/SimulatedUserInterface.h"

#include <optional>
#include <string>
#include <string_view>

namespace kestrio::Platform {

// Text entry into editable texts (nodes with a selection range): what is typed or written replaces the
// selection and leaves the caret after it. Lengths and ranges count UTF-16 code units, as the
// platform's text attributes do; the keyboard's edits move and delete whole characters.
//
// Plain code on the store: the caller holds the accessibility lock.
class SimulatedTextEntry {
public:
    explicit SimulatedTextEntry(SimulatedElementStore& store) : store_(store) {}

    // Into the session's focus (the focused element of the focused app). False when that is not an
    // editable text.
    bool insertText(std::string_view text);
    // A keyboard's edit of the session's focus. False when that is not an editable text.
    bool edit(SimulatedUserInterface::TextEdit edit);
    // The selected text of the session's focus; nothing when that is not an editable text.
    static std::optional<std::string> selectedText(const SimulatedElementStore& store);
    // Into the node: attributeUnsupported when it is not an editable text.
    AXError replaceSelection(SimulatedNodeId id, std::string_view text);
    // A write of "AXSelectedTextRange": illegalArgument unless the value is a range within the text.
    AXError select(SimulatedNodeId id, const AXValue& range);

private:
    // The session's focus when it is a live editable text.
    static std::optional<SimulatedNodeId> focusedText(const SimulatedElementStore& store);

    SimulatedElementStore& store_;
};

} // namespace kestrio::Platform
