#include "AXKit/Tools/PlaceholderTool.h"

#include "KestrioMCPCore/ToolKit/ToolError.h"

namespace kestrio {

namespace {

constexpr std::string_view notAvailable = "not_available";

} // namespace

PlaceholderTool::PlaceholderTool(const AXToolContext& context, Json::Value descriptor)
    : AccessibilityTool(context, AccessibilityGate::Family::controlAppTools),
      descriptor_(std::move(descriptor)), name_(descriptor_.value("name", std::string())) {}

std::string PlaceholderTool::callGranted(const Json::Value&) const {
    return ToolError(notAvailable, ToolError::Flag::success).with("tool", name_).text();
}

} // namespace kestrio
