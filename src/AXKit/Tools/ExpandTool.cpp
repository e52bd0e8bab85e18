/*
 * Expands a registered element's subtree in place. It resolves the reference to its stored control
 * node and its live element, loads the parts left unloaded before a shared deadline, saves the
 * grown tree back into the registry and answers it as hierarchy text. When either lookup fails or
 * the element stops answering, the reference is walked again through
 * ActedResponse::subtreeResponse under the same deadline.
 */
#include "AXKit/Tools/ExpandTool.h"

#include "AXKit/ControlSession.h"
#include "AXKit/ElementTimeout.h"
#include "AXKit/ToolKit/ActedResponse.h"
#include "AXKit/ToolKit/ElementArguments.h"
#include "KestrioMCPCore/ToolKit/JSONText.h"
#include "KestrioMCPCore/ToolKit/ToolDescriptor.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"

namespace kestrio {

namespace {

constexpr const char* expandDescription =
    "Load only the not-yet-loaded ([N hidden]) descendants under a ref, reusing already-loaded nodes, "
    "until done or the timeout. "
    "Returns the updated subtree. "
    "Requires Accessibility.";
constexpr const char* expandTimeoutDescription = "Seconds (default 5).";

constexpr double expandDefaultTimeoutSeconds = 5;

} // namespace

// Registered in the control-app family of the accessibility gate, not the element-tools family.
ExpandTool::ExpandTool(const AXToolContext& context)
    : AccessibilityTool(context, AccessibilityGate::Family::controlAppTools) {}

Json::Value ExpandTool::descriptor() const {
    using Parameter = ToolSchema::Parameter;
    static const Json::Value descriptor =
        ToolDescriptor::of(toolName, expandDescription,
                           ToolSchema()
                               .required("ref", Parameter::string())
                               .optional("timeout", Parameter::number(expandTimeoutDescription)));
    return descriptor;
}

std::string ExpandTool::callGranted(const Json::Value& arguments) const {
    const std::optional<std::string> ref = ElementArguments::text(arguments, "ref");
    if (!ref) {
        return ToolError(ElementArguments::missingRef, ToolError::Flag::success).text();
    }
    // One deadline, from the caller's timeout or 5 seconds, bounds the liveness check, the
    // expansion and any fallback walk alike.
    const Platform::Deadline deadline =
        ActedResponse::rereadDeadline(registry(), arguments, expandDefaultTimeoutSeconds);
    const std::optional<ControlNode> stored = registry().controlNode(*ref);
    const std::optional<AXElement> element = registry().element(*ref);
    // An element that does not answer holds its liveness check no longer than the call's time.
    const bool inPlace = stored && element && isAliveBy(*element, deadline);
    if (!inPlace) {
        return ActedResponse::subtreeResponse(registry(), *ref, deadline);
    }
    const ControlNode expanded = ControlSession::incrementalExpand(*stored, registry(), deadline);
    // Stored under the same reference, so the next expand of it starts from these nodes rather
    // than the older stored ones.
    registry().updateControlTree(*ref, expanded);
    return JSONText::from(
        {{"success", true}, {"ref", *ref}, {"hierarchy", ActedResponse::hierarchyText(expanded)}});
}

} // namespace kestrio
