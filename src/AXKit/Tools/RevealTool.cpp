#include "AXKit/Tools/RevealTool.h"

#include "AXKit/ToolKit/ElementResults.h"
#include "KestrioMCPCore/ToolKit/ToolDescriptor.h"
#include "Platform/AXNames.h"

namespace kestrio {

namespace {

constexpr const char* revealDescription =
    "Scroll an element into view (kAXScrollToVisibleAction). Requires Accessibility.";

} // namespace

Json::Value RevealTool::descriptor() const {
    static const Json::Value descriptor =
        ToolDescriptor::of(toolName, revealDescription, ElementResults::referenceActionSchema());
    return descriptor;
}

std::string RevealTool::callGranted(const Json::Value& arguments) const {
    return ElementResults::actOnReferenceArgument(registry(), arguments, [&](const AXElement& element) {
        return element.perform(Platform::AXAction::scrollToVisible);
    });
}

} // namespace kestrio
