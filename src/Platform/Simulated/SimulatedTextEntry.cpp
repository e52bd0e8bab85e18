/*
 * Edits editable text nodes in the element store as typing and a keyboard do. The public calls
 * find the session's focused editable text with `focusedText`, read its selection with
 * `selection`, and write the value and the selected range through `replace` or `placeCaret`.
 * Positions count UTF-16 units: `characterBoundaries` lists where each grapheme ends in those
 * units so caret moves and backward deletion step over whole characters, and
 * `utf8OffsetOfUTF16Units` turns units into byte offsets of the UTF-8 text.
 */
#include "Platform/Simulated/SimulatedTextEntry.h"

#include "Platform/AXNames.h"
#include "Text/Text.h"

#include <algorithm>
#include <vector>

namespace kestrio::Platform {

namespace {

using TextEdit = SimulatedUserInterface::TextEdit;

// The selection of an editable text, held within its text.
AXRange selection(const SimulatedNode& n, std::int64_t length) {
    // The node must hold a range under "AXSelectedTextRange". A stored range that overruns is cut
    // to the text: with length 5, {3, 10} becomes {3, 2}, and {8, 1} becomes {5, 0}.
    const AXRange range = *n.attributes.find(AXAttribute::selectedTextRange)->second.value.asRange();
    const std::int64_t location = std::clamp<std::int64_t>(range.location, 0, length);
    return {location, std::clamp<std::int64_t>(range.length, 0, length - location)};
}

// Where the characters of the text end, in UTF-16 code units: 0, then the end of each character.
std::vector<std::int64_t> characterBoundaries(std::string_view text) {
    // Example: "a😀" gives graphemes "a" (1 unit) and "😀" (2 units, a surrogate pair), so the
    // boundaries are {0, 1, 3}.
    std::vector<std::int64_t> boundaries{0};
    for (const std::string_view character : Text::graphemes(text)) {
        boundaries.push_back(boundaries.back() + Text::utf16Length(character));
    }
    return boundaries;
}

std::int64_t characterBefore(const std::vector<std::int64_t>& boundaries, std::int64_t at) {
    // lower_bound finds the first boundary at or after `at`; the one before it starts the previous
    // character. With {0, 1, 3}, `at` 3 gives 1, `at` 2 (inside the pair) also gives 1, and `at` 0
    // gives 0.
    const auto next = std::lower_bound(boundaries.begin(), boundaries.end(), at);
    return next == boundaries.begin() ? 0 : *(next - 1);
}

std::int64_t characterAfter(const std::vector<std::int64_t>& boundaries, std::int64_t at) {
    // upper_bound finds the first boundary strictly after `at`. With {0, 1, 3}, `at` 1 gives 3; at
    // the end, 3 stays 3.
    const auto next = std::upper_bound(boundaries.begin(), boundaries.end(), at);
    return next == boundaries.end() ? boundaries.back() : *next;
}

// Replaces `range` of the node's text with `text` and puts the caret after it.
void replace(SimulatedNode& n, AXRange range, std::string_view text) {
    // The value slot is created by `[]` when the node has none.
    SimulatedAttribute& valueSlot = n.attributes[AXAttribute::value];
    // The text is read into a string first because the new value is built from it before the slot
    // is assigned.
    const std::string current(n.text());
    // UTF-16 positions become byte offsets: in "a😀b", the range {1, 2} covers bytes 1 to 5.
    const std::size_t start = Text::utf8OffsetOfUTF16Units(current, range.location);
    const std::size_t end = Text::utf8OffsetOfUTF16Units(current, range.location + range.length);
    valueSlot.value = AXValue::ofText(current.substr(0, start) + std::string(text) + current.substr(end));
    // The caret lands after the inserted text: writing "😀" at 1 leaves it at 3.
    n.attributes.at(AXAttribute::selectedTextRange).value =
        AXValue::ofRange({range.location + Text::utf16Length(text), 0});
}

void placeCaret(SimulatedNode& n, std::int64_t at) {
    n.attributes.at(AXAttribute::selectedTextRange).value = AXValue::ofRange({at, 0});
}

} // namespace

std::optional<SimulatedNodeId> SimulatedTextEntry::focusedText(const SimulatedElementStore& store) {
    const auto pid = store.focusedApplication();
    const auto focused = pid ? store.focusedNode(*pid) : std::nullopt;
    // No focused app, no focused element, or a focus that is not an editable text all give
    // nothing.
    if (!focused || !store.node(*focused)->isEditableText()) {
        return std::nullopt;
    }
    return focused;
}

bool SimulatedTextEntry::insertText(std::string_view text) {
    const auto focused = focusedText(store_);
    // False both when there is no editable focus and when the replacement fails.
    return focused && replaceSelection(*focused, text) == AXError::success;
}

bool SimulatedTextEntry::edit(TextEdit edit) {
    const auto focused = focusedText(store_);
    if (!focused) {
        return false;
    }
    SimulatedNode& n = store_.liveNode(*focused);
    // The text is read into a string before any edit rewrites the value.
    const std::string text(n.text());
    const std::int64_t length = Text::utf16Length(text);
    const AXRange range = selection(n, length);
    switch (edit) {
    case TextEdit::deleteBackward:
        // A selection is deleted whole; otherwise the character before the caret goes, so in "a😀"
        // with the caret at 3 the range {1, 2} is removed. At position 0 nothing changes.
        if (range.length > 0) {
            replace(n, range, "");
        } else if (range.location > 0) {
            const std::int64_t start = characterBefore(characterBoundaries(text), range.location);
            replace(n, {start, range.location - start}, "");
        }
        break;
    case TextEdit::newLine:
        // A single-line field takes no line break.
        if (n.role() == AXRole::textArea) {
            replace(n, range, "\n");
        }
        break;
    case TextEdit::caretLeft:
        // With a selection the caret drops at its start instead of moving one character.
        placeCaret(n, range.length > 0 ? range.location
                                       : characterBefore(characterBoundaries(text), range.location));
        break;
    case TextEdit::caretRight:
        placeCaret(n, range.length > 0 ? range.location + range.length
                                       : characterAfter(characterBoundaries(text), range.location));
        break;
    case TextEdit::caretToStart:
        placeCaret(n, 0);
        break;
    case TextEdit::caretToEnd:
        placeCaret(n, length);
        break;
    case TextEdit::selectAll:
        n.attributes.at(AXAttribute::selectedTextRange).value = AXValue::ofRange({0, length});
        break;
    }
    // True whenever the focus is an editable text, even when the edit changed nothing.
    return true;
}

std::optional<std::string> SimulatedTextEntry::selectedText(const SimulatedElementStore& store) {
    const auto focused = focusedText(store);
    if (!focused) {
        return std::nullopt;
    }
    const SimulatedNode& n = *store.node(*focused);
    const std::string_view text = n.text();
    const AXRange range = selection(n, Text::utf16Length(text));
    const std::size_t start = Text::utf8OffsetOfUTF16Units(text, range.location);
    const std::size_t end = Text::utf8OffsetOfUTF16Units(text, range.location + range.length);
    return std::string(text.substr(start, end - start));
}

AXError SimulatedTextEntry::replaceSelection(SimulatedNodeId id, std::string_view text) {
    SimulatedNode& n = store_.liveNode(id);
    if (!n.isEditableText()) {
        return AXError::attributeUnsupported;
    }
    // The selection is cut to the text before it is replaced, so an out-of-range stored selection
    // cannot reach past the text.
    replace(n, selection(n, Text::utf16Length(n.text())), text);
    return AXError::success;
}

AXError SimulatedTextEntry::select(SimulatedNodeId id, const AXValue& value) {
    const AXRange* range = value.asRange();
    const std::int64_t length = Text::utf16Length(store_.liveNode(id).text());
    // The last test compares against `length - location` instead of adding, so no sum can
    // overflow. With length 5, {3, 2} passes and {3, 3} is refused.
    if (!range || range->location < 0 || range->length < 0 || range->location > length ||
        range->length > length - range->location) {
        return AXError::illegalArgument;
    }
    return store_.write(id, AXAttribute::selectedTextRange, value);
}

} // namespace kestrio::Platform
