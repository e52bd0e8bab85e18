#pragma once

#include "AXKit/Tools/AccessibilityTool.h"

namespace kestrio {

// set_value: writes a text into a referenced element's value through the accessibility API alone (only
// when the value is settable; the text goes unchanged, never converted to a number). No synthetic
// input, and the element's app stays where it is. "ok" says
// whether the call took; with "observe": "settle" the settle report comes with it.
class SetValueTool final : public AccessibilityTool {
public:
    static constexpr const char* toolName = "set_value";

    explicit SetValueTool(const AXToolContext& context)
        : AccessibilityTool(context, AccessibilityGate::Family::elementTools) {}

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;

private:
    std::string callGranted(const Json::Value& arguments) const override;
};

} // namespace kestrio
