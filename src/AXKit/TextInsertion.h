#pragma once

#include "AXKit/AXElement.h"
#include "Platform/Clock.h"

#include <functional>
#include <optional>
#include <string>

// What the type tool asks of a field around entering text: whether it takes text at all, inserting
// text through the accessibility API at its selection, and whether its value moved after keystrokes or
// a paste. Reads run on the connection's request queue; the consumed probe may run on any thread.
namespace kestrio::TextInsertion {

// The element's role is that of a text field, text area, combo box or search field.
bool hasTextInputRole(const AXElement& element);
// A text-input role, or any element whose "AXValue" is settable.
bool isTextInput(const AXElement& element);

// Replaces the selection (or inserts at the caret) by setting "AXSelectedText", then puts the caret
// behind the text. False, with nothing written, when the selected text is not settable or the
// selection is missing, negative, overflowing or beyond the element's characters; false too when the
// write fails. A failed caret move does not count.
bool axInsertText(const AXElement& element, const std::string& text);

// Whether the field took a paste: its value is present and differs from the baseline. None without
// `canVerify` or without a baseline to compare with.
std::function<bool()> makeConsumedProbe(const AXElement& element, bool canVerify,
                                        const std::optional<std::string>& baseline);

// Polls the value every 0.1 s for up to `seconds`: true as soon as it differs from the baseline, and
// at once when it cannot be read as a text or a number (an unreadable field never counts as unmoved).
bool valueMoved(const AXElement& element, const std::string& baseline, double seconds,
                Platform::Clock& clock);

} // namespace kestrio::TextInsertion
