/*
 * Reads derived facts from a simulated node's stored attributes: role and text, a frame built from
 * position and size, whether the node is editable, and whether it lists an action. A missing
 * attribute, or one holding another type, gives the empty answer rather than an error.
 */
#include "Platform/Simulated/SimulatedNode.h"

#include "Platform/AXNames.h"

namespace kestrio::Platform {

std::string_view SimulatedNode::role() const {
    const auto found = attributes.find(AXAttribute::role);
    // Unlike frame and isEditableText, role and text ignore a stored read error and answer from
    // the value alone.
    if (found == attributes.end() || !found->second.value.asText()) {
        return {};
    }
    return *found->second.value.asText();
}

std::string_view SimulatedNode::text() const {
    const auto found = attributes.find(AXAttribute::value);
    if (found == attributes.end() || !found->second.value.asText()) {
        return {};
    }
    return *found->second.value.asText();
}

std::optional<Rect> SimulatedNode::frame() const {
    const auto position = attributes.find(AXAttribute::position);
    const auto size = attributes.find(AXAttribute::size);
    if (position == attributes.end() || size == attributes.end()) {
        return std::nullopt;
    }
    const Point* origin = position->second.value.asPoint();
    const Size* extent = size->second.value.asSize();
    // Both values must have the right type and read without error; a node whose position carries
    // an error has no frame even with a point stored.
    if (!origin || !extent || position->second.error != AXError::success ||
        size->second.error != AXError::success) {
        return std::nullopt;
    }
    return Rect{*origin, *extent};
}

bool SimulatedNode::isEditableText() const {
    // An error set on the range, or a non-range value, makes the node not editable.
    const auto range = attributes.find(AXAttribute::selectedTextRange);
    return range != attributes.end() && range->second.error == AXError::success &&
           range->second.value.asRange();
}

bool SimulatedNode::hasAction(std::string_view action) const {
    return std::find(actions.begin(), actions.end(), action) != actions.end();
}

} // namespace kestrio::Platform
