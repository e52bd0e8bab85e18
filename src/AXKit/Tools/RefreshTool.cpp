#include "AXKit/Tools/RefreshTool.h"

#include "AXKit/ActedResponse.h"
#include "AXKit/ElementArguments.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"

namespace kestrio {

namespace {

constexpr double defaultTimeoutSeconds = 7;

} // namespace

RefreshTool::RefreshTool(const AXToolContext& context, Json::Value descriptor)
    : AccessibilityTool(context, AccessibilityGate::Family::controlAppTools),
      descriptor_(std::move(descriptor)) {}

std::string RefreshTool::callGranted(const Json::Value& arguments) const {
    const std::optional<std::string> ref = ElementArguments::text(arguments, "ref");
    if (!ref) {
        return ToolError(ElementArguments::missingRef, ToolError::Flag::success).text();
    }
    return ActedResponse::subtreeResponse(
        registry(), *ref, ActedResponse::rereadDeadline(registry(), arguments, defaultTimeoutSeconds));
}

} // namespace kestrio
