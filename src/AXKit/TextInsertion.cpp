/*
 * Decides whether an element takes typed text, either by role or by a settable value, and inserts
 * text by replacing the element's selected text through accessibility attributes, then puts the
 * caret after it. It also offers two ways to confirm an insertion landed: a probe that compares
 * the current value with a baseline, and a loop that polls the value until it differs or a
 * deadline passes.
 */
#include "AXKit/TextInsertion.h"

#include "Platform/AXNames.h"
#include "Platform/Deadline.h"
#include "Text/Text.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace kestrio::TextInsertion {

namespace {

namespace AXAttribute = Platform::AXAttribute;
namespace AXRole = Platform::AXRole;

// Pause between value reads in valueMoved.
constexpr double valuePollSeconds = 0.1;

constexpr std::array<std::string_view, 4> textInputRoles = {AXRole::textField, AXRole::textArea,
                                                            AXRole::comboBox, AXRole::searchField};

} // namespace

bool hasTextInputRole(const AXElement& element) {
    const std::optional<std::string> role = element.role();
    return role && std::find(textInputRoles.begin(), textInputRoles.end(), *role) != textInputRoles.end();
}

bool isTextInput(const AXElement& element) {
    // Either test is enough: a listed role, or a value the element lets callers set.
    return hasTextInputRole(element) || element.isSettable(AXAttribute::value);
}

bool axInsertText(const AXElement& element, const std::string& text) {
    if (!element.isSettable(AXAttribute::selectedText)) {
        return false;
    }
    const std::optional<Platform::AXRange> selection = element.selectedTextRange();
    std::int64_t end = 0;
    // Refuses a missing or negative selection, or one whose end overflows. For example, location 3
    // and length 2 give an end of 5.
    if (!selection || selection->location < 0 || selection->length < 0 ||
        __builtin_add_overflow(selection->location, selection->length, &end)) {
        return false;
    }
    // An unknown character count lets the insert go ahead; a count of 4 against an end of 5
    // refuses it.
    if (const std::optional<std::int64_t> characters = element.numberOfCharacters();
        characters && *characters < end) {
        return false;
    }
    if (!element.setSelectedText(text)) {
        return false;
    }
    std::int64_t caret = 0;
    // For a selection at 3 and text "hi", the caret goes to 3 + 2 = 5 as an empty range. The
    // result of this set does not change the return value.
    if (!__builtin_add_overflow(selection->location, Text::utf16Length(text), &caret)) {
        element.setSelectedRange({caret, 0});
    }
    return true;
}

std::function<bool()> makeConsumedProbe(const AXElement& element, bool canVerify,
                                        const std::optional<std::string>& baseline) {
    if (!canVerify || !baseline) {
        // An empty function means the insertion cannot be checked this way.
        return {};
    }
    return [element, baseline = *baseline] {
        const std::optional<std::string> now = element.value();
        return now && *now != baseline;
    };
}

bool valueMoved(const AXElement& element, const std::string& baseline, double seconds,
                Platform::Clock& clock) {
    const Platform::Deadline deadline(clock, seconds);
    while (true) {
        const std::optional<std::string> now = element.value();
        // A value that can no longer be read counts as moved.
        if (!now || *now != baseline) {
            return true;
        }
        // Checked after the read, so even a zero-second wait reads the value once.
        if (deadline.expired()) {
            return false;
        }
        clock.sleepFor(valuePollSeconds);
    }
}

} // namespace kestrio::TextInsertion
