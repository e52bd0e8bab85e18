#include "InputKit/Tools/ClickTool.h"

#include "KestrioMCPCore/ToolKit/ToolArguments.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"

#include <algorithm>

namespace kestrio {

namespace {

constexpr const char* clickDescription =
    "Synthetic mouse click at raw screen coordinates (global top-left). "
    "AVOID unless you have an explicit coordinate to hit \u2014 to click a UI element, use `click(ref)`, "
    "which targets the element and brings its app frontmost. "
    "Rides the Accessibility grant.";
constexpr const char* countDescription = "1=single, 2=double, 3=triple.";
constexpr std::int64_t mostClicks = 3;

} // namespace

Json::Value ClickTool::descriptor() const {
    using Parameter = ToolSchema::Parameter;
    static const Json::Value descriptor =
        descriptorOf(toolName, clickDescription,
                     ToolSchema()
                         .required("x", Parameter::number())
                         .required("y", Parameter::number())
                         .optional("button", Parameter::string().oneOf({"left", "right"}))
                         .optional("count", Parameter::integer(countDescription)));
    return descriptor;
}

InputTool::Reading ClickTool::read(const Json::Value& arguments) const {
    const auto x = number(arguments, "x");
    const auto y = number(arguments, "y");
    if (!x || !y) {
        return ToolError(missingCoordinates, ToolError::Flag::none).compactText();
    }
    // Only the exact text "right" picks the right button.
    const bool rightButton = ToolArguments::string(arguments, "button") == "right";
    const std::int64_t count = std::clamp<std::int64_t>(
        ToolArguments::saturatedInteger(arguments, "count").value_or(1), 1, mostClicks);
    return Gesture{{{"x", truncated(*x)}, {"y", truncated(*y)}},
                   [x = *x, y = *y, rightButton, count](SyntheticInput& input) {
                       return input.click(x, y, rightButton, count);
                   }};
}

} // namespace kestrio
