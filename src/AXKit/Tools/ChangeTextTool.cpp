#include "AXKit/Tools/ChangeTextTool.h"

#include "AXKit/ToolKit/ActedResponse.h"
#include "AXKit/ToolKit/ElementArguments.h"
#include "KestrioMCPCore/ToolKit/ToolDescriptor.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"

namespace kestrio {

namespace {

constexpr const char* changeTextDescription = "Set a text element's value (semantic, no keystrokes), settle, "
                                              "and return the updated hierarchy one level up. "
                                              "Requires Accessibility.";

} // namespace

ChangeTextTool::ChangeTextTool(const AXToolContext& context)
    : AccessibilityTool(context, AccessibilityGate::Family::controlAppTools) {}

Json::Value ChangeTextTool::descriptor() const {
    using Parameter = ToolSchema::Parameter;
    static const Json::Value descriptor =
        ToolDescriptor::of(toolName, changeTextDescription,
                           ToolSchema()
                               .required("ref", Parameter::string())
                               .required("value", Parameter::string())
                               .optional("refresh", ActedResponse::refreshScopeParameter()));
    return descriptor;
}

std::string ChangeTextTool::callGranted(const Json::Value& arguments) const {
    const std::optional<std::string> ref = ElementArguments::text(arguments, "ref");
    const std::optional<std::string> value = ElementArguments::text(arguments, "value");
    if (!ref || !value) {
        return ToolError(ActedResponse::missingRefOrValue, ToolError::Flag::success).text();
    }
    return ActedResponse::withTarget(registry(), arguments, *ref, [&](const ActedResponse::Target& acting) {
        if (!acting.element.isValueSettable()) {
            return ToolError(ActedResponse::notSettable, ToolError::Flag::success).with("ref", *ref).text();
        }
        return ActedResponse::act(
            registry(), acting, [&] { return acting.element.setValue(*value); },
            [&](bool written) {
                return Json::Value{{"success", written}, {"ok", written}, {"ref", *ref}};
            });
    });
}

} // namespace kestrio
