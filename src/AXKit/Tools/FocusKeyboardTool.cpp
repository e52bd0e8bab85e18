/*
 * Answers focus_keyboard by handing the reference argument to
 * ElementResults::actOnReferenceArgument, which resolves the reference and reports the outcome;
 * calling setFocused on the resolved element is the only action supplied here.
 */
#include "AXKit/Tools/FocusKeyboardTool.h"

#include "AXKit/ToolKit/ElementResults.h"
#include "KestrioMCPCore/ToolKit/ToolDescriptor.h"

namespace kestrio {

namespace {

constexpr const char* focusKeyboardDescription =
    "Give an element keyboard focus (sets AXFocused) — no click, no cursor move, "
    "does NOT bring the app frontmost. "
    "Non-disruptive. "
    "For typing, prefer change_text (semantic) or type(ref,…) (which handles frontmost+focus). "
    "Requires Accessibility.";

} // namespace

Json::Value FocusKeyboardTool::descriptor() const {
    // Uses the shared reference-action schema, so its parameters match those of the other tools
    // built on actOnReferenceArgument.
    static const Json::Value descriptor =
        ToolDescriptor::of(toolName, focusKeyboardDescription, ElementResults::referenceActionSchema());
    return descriptor;
}

std::string FocusKeyboardTool::callGranted(const Json::Value& arguments) const {
    return ElementResults::actOnReferenceArgument(
        registry(), arguments, [&](const AXElement& element) { return element.setFocused(); });
}

} // namespace kestrio
