#include "AXKit/Tools/AccessibilityTool.h"

namespace kestrio {

AccessibilityTool::AccessibilityTool(const AXToolContext& context, AccessibilityGate::Family family)
    : registry_(context.registry), isTrusted_(context.isTrusted), family_(family) {}

std::string AccessibilityTool::call(const Json::Value& arguments) const {
    if (!isTrusted_ || !isTrusted_()) {
        return AccessibilityGate::notGrantedText(family_);
    }
    return callGranted(arguments);
}

} // namespace kestrio
