#include "AXKit/Tools/ElementAtTool.h"

#include "AXKit/ToolKit/ElementArguments.h"
#include "AXKit/ToolKit/ElementResults.h"
#include "KestrioMCPCore/ToolKit/ToolArguments.h"
#include "KestrioMCPCore/ToolKit/ToolDescriptor.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"

#include <algorithm>
#include <limits>

namespace kestrio {

namespace {

constexpr const char* elementAtDescription =
    "Hit-test the element at a screen point (top-left coordinates). Requires Accessibility.";
constexpr std::string_view missingCoordinates = "missing_coordinates";
constexpr std::string_view noElementAtPosition = "no_element_at_position";

// A JSON number as the single-precision coordinate the hit test takes: one beyond its range saturates
// (a conversion out of range would be undefined), so it simply finds nothing there.
float coordinate(const Json::Value& number) {
    constexpr double largest = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(number.get<double>(), -largest, largest));
}

} // namespace

Json::Value ElementAtTool::descriptor() const {
    using Parameter = ToolSchema::Parameter;
    static const Json::Value descriptor = ToolDescriptor::of(
        toolName, elementAtDescription,
        ToolSchema().required("x", Parameter::number()).required("y", Parameter::number()));
    return descriptor;
}

std::string ElementAtTool::callGranted(const Json::Value& arguments) const {
    const std::optional<Json::Value> x = ToolArguments::strictNumber(arguments, "x");
    const std::optional<Json::Value> y = ToolArguments::strictNumber(arguments, "y");
    if (!x || !y) {
        return ToolError(missingCoordinates, ToolError::Flag::none).compactText();
    }
    const std::optional<ElementRegistry::Match> found = registry().elementAt(coordinate(*x), coordinate(*y));
    if (!found) {
        return ToolError(noElementAtPosition, ToolError::Flag::none).compactText();
    }
    return ElementResults::matchJSON(*found);
}

} // namespace kestrio
