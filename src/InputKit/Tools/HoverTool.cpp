#include "InputKit/Tools/HoverTool.h"

#include "KestrioMCPCore/ToolKit/ToolError.h"

namespace kestrio {

namespace {

constexpr const char* hoverDescription =
    "Move the cursor to a screen point (triggers hover/tooltips) without clicking. "
    "Rides the Accessibility grant.";

} // namespace

Json::Value HoverTool::descriptor() const {
    using Parameter = ToolSchema::Parameter;
    static const Json::Value descriptor =
        descriptorOf(toolName, hoverDescription,
                     ToolSchema().required("x", Parameter::number()).required("y", Parameter::number()));
    return descriptor;
}

InputTool::Reading HoverTool::read(const Json::Value& arguments) const {
    const auto x = number(arguments, "x");
    const auto y = number(arguments, "y");
    if (!x || !y) {
        return ToolError(missingCoordinates, ToolError::Flag::none).compactText();
    }
    return Gesture{{{"x", truncated(*x)}, {"y", truncated(*y)}},
                   [x = *x, y = *y](SyntheticInput& input) { return input.move(x, y); }};
}

} // namespace kestrio
