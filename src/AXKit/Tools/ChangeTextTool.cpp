#include "AXKit/Tools/ChangeTextTool.h"

#include "AXKit/ToolKit/ActedResponse.h"
#include "AXKit/ToolKit/ElementArguments.h"

namespace kestrio {

ChangeTextTool::ChangeTextTool(const AXToolContext& context, Json::Value descriptor)
    : AccessibilityTool(context, AccessibilityGate::Family::controlAppTools),
      descriptor_(std::move(descriptor)) {}

std::string ChangeTextTool::callGranted(const Json::Value& arguments) const {
    const std::optional<std::string> ref = ElementArguments::text(arguments, "ref");
    const std::optional<std::string> value = ElementArguments::text(arguments, "value");
    if (!ref || !value) {
        return ActedResponse::argumentError(ActedResponse::missingRefOrValue);
    }
    return ActedResponse::withTarget(registry(), arguments, *ref, [&](const ActedResponse::Target& acting) {
        if (!acting.element.isValueSettable()) {
            return ActedResponse::elementError(ActedResponse::notSettable, *ref);
        }
        return ActedResponse::act(
            registry(), acting, [&] { return acting.element.setValue(*value); },
            [&](bool written) {
                return Json::Value{{"success", written}, {"ok", written}, {"ref", *ref}};
            });
    });
}

} // namespace kestrio
