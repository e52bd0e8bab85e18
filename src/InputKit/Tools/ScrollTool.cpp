/*
 * Implements the scroll tool. It reads pixel deltas, requiring dy and defaulting dx to 0, and
 * passes both through truncated. It returns a gesture that posts a single scroll with those
 * values.
 */
#include "InputKit/Tools/ScrollTool.h"

#include "KestrioMCPCore/ToolKit/ToolError.h"

namespace kestrio {

namespace {

constexpr const char* scrollDescription =
    "Synthetic scroll wheel by pixel deltas (dy negative scrolls down). Rides the Accessibility grant.";

} // namespace

Json::Value ScrollTool::descriptor() const {
    using Parameter = ToolSchema::Parameter;
    // A static local: it is built once and shared by every ScrollTool.
    static const Json::Value descriptor =
        descriptorOf(toolName, scrollDescription,
                     ToolSchema().optional("dx", Parameter::integer()).required("dy", Parameter::integer()));
    return descriptor;
}

InputTool::Reading ScrollTool::read(const Json::Value& arguments) const {
    const auto dy = number(arguments, "dy");
    if (!dy) {
        return ToolError("missing_dy", ToolError::Flag::none).compactText();
    }
    const std::int64_t vertical = truncated(*dy);
    // An absent dx counts as 0, so a purely vertical scroll needs only dy.
    const std::int64_t horizontal = truncated(number(arguments, "dx").value_or(0));
    // The echoed arguments are the truncated values, which are the ones actually posted.
    return Gesture{{{"dx", horizontal}, {"dy", vertical}}, [horizontal, vertical](SyntheticInput& input) {
                       return input.scroll(horizontal, vertical);
                   }};
}

} // namespace kestrio
