#include "AXKit/Tools/RefreshTool.h"

#include "AXKit/ToolKit/ActedResponse.h"
#include "AXKit/ToolKit/ElementArguments.h"
#include "KestrioMCPCore/ToolKit/ToolDescriptor.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"

namespace kestrio {

namespace {

constexpr const char* refreshDescription =
    "Discard and re-read the whole subtree under a ref (authoritative), until done or the timeout. "
    "Returns the updated subtree. "
    "Requires Accessibility.";
constexpr const char* refreshTimeoutDescription = "Seconds (default 7).";

constexpr double refreshDefaultTimeoutSeconds = 7;

} // namespace

RefreshTool::RefreshTool(const AXToolContext& context)
    : AccessibilityTool(context, AccessibilityGate::Family::controlAppTools) {}

Json::Value RefreshTool::descriptor() const {
    using Parameter = ToolSchema::Parameter;
    static const Json::Value descriptor =
        ToolDescriptor::of(toolName, refreshDescription,
                           ToolSchema()
                               .required("ref", Parameter::string())
                               .optional("timeout", Parameter::number(refreshTimeoutDescription)));
    return descriptor;
}

std::string RefreshTool::callGranted(const Json::Value& arguments) const {
    const std::optional<std::string> ref = ElementArguments::text(arguments, "ref");
    if (!ref) {
        return ToolError(ElementArguments::missingRef, ToolError::Flag::success).text();
    }
    return ActedResponse::subtreeResponse(
        registry(), *ref, ActedResponse::rereadDeadline(registry(), arguments, refreshDefaultTimeoutSeconds));
}

} // namespace kestrio
