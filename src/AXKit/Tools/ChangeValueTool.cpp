#include "AXKit/Tools/ChangeValueTool.h"

#include "AXKit/ToolKit/ActedResponse.h"
#include "AXKit/ToolKit/ElementArguments.h"
#include "KestrioMCPCore/ToolKit/ToolArguments.h"
#include "KestrioMCPCore/ToolKit/ToolDescriptor.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"

namespace kestrio {

namespace {

constexpr const char* changeValueDescription =
    "Set a numeric control's value (slider/scrollbar/stepper), range-enforced; "
    "settle and return the updated hierarchy one level up. "
    "Requires Accessibility.";

constexpr std::string_view notNumeric = "not_numeric";
constexpr std::string_view outOfRange = "out_of_range";

// The "out_of_range" answer when the number lies outside the element's bounds; a missing bound shows
// the other one in its place.
std::optional<std::string> rangeError(const AXElement& element, double value) {
    const std::optional<double> minimum = element.numberAttribute("AXMinValue");
    if (minimum && *minimum > value) {
        const std::optional<double> maximum = element.numberAttribute("AXMaxValue");
        return ToolError(outOfRange, ToolError::Flag::success)
            .with("given", value)
            .with("min", *minimum)
            .with("max", maximum.value_or(*minimum))
            .text();
    }
    const std::optional<double> maximum = element.numberAttribute("AXMaxValue");
    if (maximum && value > *maximum) {
        return ToolError(outOfRange, ToolError::Flag::success)
            .with("given", value)
            .with("min", element.numberAttribute("AXMinValue").value_or(*maximum))
            .with("max", *maximum)
            .text();
    }
    return std::nullopt;
}

} // namespace

ChangeValueTool::ChangeValueTool(const AXToolContext& context)
    : AccessibilityTool(context, AccessibilityGate::Family::controlAppTools) {}

Json::Value ChangeValueTool::descriptor() const {
    using Parameter = ToolSchema::Parameter;
    static const Json::Value descriptor =
        ToolDescriptor::of(toolName, changeValueDescription,
                           ToolSchema()
                               .required("ref", Parameter::string())
                               .required("value", Parameter::number())
                               .optional("refresh", ActedResponse::refreshScopeParameter()));
    return descriptor;
}

std::string ChangeValueTool::callGranted(const Json::Value& arguments) const {
    const std::optional<std::string> ref = ElementArguments::text(arguments, "ref");
    const std::optional<double> value = ToolArguments::doubleValue(arguments, "value");
    if (!ref || !value) {
        return ToolError(ActedResponse::missingRefOrValue, ToolError::Flag::success).text();
    }
    return ActedResponse::withTarget(registry(), arguments, *ref, [&](const ActedResponse::Target& acting) {
        if (!acting.element.isValueSettable()) {
            return ToolError(ActedResponse::notSettable, ToolError::Flag::success).with("ref", *ref).text();
        }
        if (!acting.element.numericValue()) {
            return ToolError(notNumeric, ToolError::Flag::success).with("ref", *ref).text();
        }
        if (std::optional<std::string> error = rangeError(acting.element, *value)) {
            return std::move(*error);
        }
        return ActedResponse::act(
            registry(), acting, [&] { return acting.element.setValue(*value); },
            [&](bool written) {
                return Json::Value{{"success", written}, {"ok", written}, {"ref", *ref}, {"value", *value}};
            });
    });
}

} // namespace kestrio
