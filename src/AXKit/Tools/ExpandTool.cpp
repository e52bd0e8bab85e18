#include "AXKit/Tools/ExpandTool.h"

#include "AXKit/ControlSession.h"
#include "AXKit/ToolKit/ActedResponse.h"
#include "AXKit/ToolKit/ElementArguments.h"
#include "KestrioMCPCore/ToolKit/JSONText.h"

namespace kestrio {

namespace {

constexpr double defaultTimeoutSeconds = 5;

} // namespace

ExpandTool::ExpandTool(const AXToolContext& context, Json::Value descriptor)
    : AccessibilityTool(context, AccessibilityGate::Family::controlAppTools),
      descriptor_(std::move(descriptor)) {}

std::string ExpandTool::callGranted(const Json::Value& arguments) const {
    const std::optional<std::string> ref = ElementArguments::text(arguments, "ref");
    if (!ref) {
        return ActedResponse::argumentError(ElementArguments::missingRef);
    }
    const Platform::Deadline deadline =
        ActedResponse::rereadDeadline(registry(), arguments, defaultTimeoutSeconds);
    const std::optional<ControlNode> stored = registry().controlNode(*ref);
    const std::optional<AXElement> element = registry().element(*ref);
    if (!stored || !element || !element->isAlive()) {
        return ActedResponse::subtreeResponse(registry(), *ref, deadline);
    }
    const ControlNode expanded = ControlSession::incrementalExpand(*stored, registry(), deadline);
    registry().updateControlTree(*ref, expanded);
    return JSONText::from(
        {{"success", true}, {"ref", *ref}, {"hierarchy", ActedResponse::hierarchyText(expanded)}});
}

} // namespace kestrio
