#include "AXKit/Tools/RefreshTool.h"

#include "AXKit/ToolKit/ActedResponse.h"
#include "AXKit/ToolKit/ElementArguments.h"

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
        return ActedResponse::argumentError(ElementArguments::missingRef);
    }
    return ActedResponse::subtreeResponse(
        registry(), *ref, ActedResponse::rereadDeadline(registry(), arguments, defaultTimeoutSeconds));
}

} // namespace kestrio
