/*
 * Answers focused_element with the registry's current keyboard-focus match, serialized by
 * ElementResults::matchJSON, or with a no_focused_element error when there is none.
 */
#include "AXKit/Tools/FocusedElementTool.h"

#include "AXKit/ToolKit/ElementArguments.h"
#include "AXKit/ToolKit/ElementResults.h"
#include "KestrioMCPCore/ToolKit/ToolDescriptor.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"

namespace kestrio {

namespace {

constexpr const char* focusedElementDescription =
    "The system-wide focused UI element, with a ref. Requires Accessibility.";
constexpr std::string_view noFocusedElement = "no_focused_element";

} // namespace

Json::Value FocusedElementTool::descriptor() const {
    static const Json::Value descriptor = ToolDescriptor::of(toolName, focusedElementDescription);
    return descriptor;
}

// Takes no arguments; any that are passed are ignored.
std::string FocusedElementTool::callGranted(const Json::Value&) const {
    const std::optional<ElementRegistry::Match> focused = registry().focused();
    if (!focused) {
        // Unlike the errors of the other tools here, this one uses Flag::none and the compact text
        // form.
        return ToolError(noFocusedElement, ToolError::Flag::none).compactText();
    }
    return ElementResults::matchJSON(*focused);
}

} // namespace kestrio
