#include "InputKit/Tools/ScrollTool.h"

namespace kestrio {

namespace {

constexpr const char* description =
    "Synthetic scroll wheel by pixel deltas (dy negative scrolls down). Rides the Accessibility grant.";
constexpr std::string_view missingDy = R"({"error":"missing_dy"})";

} // namespace

Json::Value ScrollTool::descriptor() const {
    using Parameter = ToolSchema::Parameter;
    static const Json::Value descriptor =
        descriptorOf(toolName, description,
                     ToolSchema().optional("dx", Parameter::integer()).required("dy", Parameter::integer()));
    return descriptor;
}

InputTool::Reading ScrollTool::read(const Json::Value& arguments) const {
    const auto dy = number(arguments, "dy");
    if (!dy) {
        return std::string(missingDy);
    }
    const std::int64_t vertical = truncated(*dy);
    const std::int64_t horizontal = truncated(number(arguments, "dx").value_or(0));
    return Gesture{{{"dx", horizontal}, {"dy", vertical}}, [horizontal, vertical](SyntheticInput& input) {
                       return input.scroll(horizontal, vertical);
                   }};
}

} // namespace kestrio
