#include "InputKit/Tools/DragTool.h"

#include "KestrioMCPCore/ToolKit/ToolError.h"

namespace kestrio {

namespace {

constexpr const char* dragDescription =
    "Drag from one screen point to another (a swipe in the simulator). Rides the Accessibility grant.";
// Twelve movement steps, 0.01 s apart (SyntheticInput::drag).
constexpr std::int64_t dragSteps = 12;

} // namespace

Json::Value DragTool::descriptor() const {
    using Parameter = ToolSchema::Parameter;
    static const Json::Value descriptor = descriptorOf(toolName, dragDescription,
                                                       ToolSchema()
                                                           .required("fromX", Parameter::number())
                                                           .required("fromY", Parameter::number())
                                                           .required("toX", Parameter::number())
                                                           .required("toY", Parameter::number()));
    return descriptor;
}

InputTool::Reading DragTool::read(const Json::Value& arguments) const {
    const auto fromX = number(arguments, "fromX");
    const auto fromY = number(arguments, "fromY");
    const auto toX = number(arguments, "toX");
    const auto toY = number(arguments, "toY");
    if (!fromX || !fromY || !toX || !toY) {
        return ToolError(missingCoordinates, ToolError::Flag::none).compactText();
    }
    return Gesture{Json::Value::object(),
                   [fromX = *fromX, fromY = *fromY, toX = *toX, toY = *toY](SyntheticInput& input) {
                       return input.drag(fromX, fromY, toX, toY, dragSteps);
                   }};
}

} // namespace kestrio
