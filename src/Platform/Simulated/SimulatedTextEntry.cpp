#include "Platform/Simulated/SimulatedTextEntry.h"

#include "Platform/AXNames.h"
#include "Text/Text.h"

#include <algorithm>

namespace kestrio::Platform {

bool SimulatedTextEntry::insertText(std::string_view text) {
    const auto pid = store_.focusedApplication();
    const auto focused = pid ? store_.focusedNode(*pid) : std::nullopt;
    if (!focused || !store_.node(*focused)->isEditableText()) {
        return false;
    }
    return replaceSelection(*focused, text) == AXError::success;
}

AXError SimulatedTextEntry::replaceSelection(SimulatedNodeId id, std::string_view text) {
    SimulatedNode& n = store_.liveNode(id);
    if (!n.isEditableText()) {
        return AXError::attributeUnsupported;
    }
    SimulatedAttribute& valueSlot = n.attributes[AXAttribute::value];
    const std::string current(n.text());
    const std::int64_t length = Text::utf16Length(current);
    SimulatedAttribute& rangeSlot = n.attributes.at(AXAttribute::selectedTextRange);
    const AXRange range = *rangeSlot.value.asRange();
    const std::int64_t location = std::clamp<std::int64_t>(range.location, 0, length);
    const std::int64_t selected = std::clamp<std::int64_t>(range.length, 0, length - location);
    const std::size_t start = Text::utf8OffsetOfUTF16Units(current, location);
    const std::size_t end = Text::utf8OffsetOfUTF16Units(current, location + selected);
    valueSlot.value = AXValue::ofText(current.substr(0, start) + std::string(text) + current.substr(end));
    rangeSlot.value = AXValue::ofRange({location + Text::utf16Length(text), 0});
    return AXError::success;
}

AXError SimulatedTextEntry::select(SimulatedNodeId id, const AXValue& value) {
    const AXRange* range = value.asRange();
    const std::int64_t length = Text::utf16Length(store_.liveNode(id).text());
    if (!range || range->location < 0 || range->length < 0 || range->location > length ||
        range->length > length - range->location) {
        return AXError::illegalArgument;
    }
    return store_.write(id, AXAttribute::selectedTextRange, value);
}

} // namespace kestrio::Platform
