#pragma once

#include "AXKit/Tools/AccessibilityTool.h"

namespace kestrio {

// change_value: writes a number into a numeric control (slider, scroll bar, stepper) through the
// accessibility API, only where the value is settable and already a number, and only within the
// control's own inclusive "AXMinValue" to "AXMaxValue" range (a bound that is missing or not a number
// does not limit); then lets the interface settle and answers the re-walked hierarchy (ActedResponse).
class ChangeValueTool final : public AccessibilityTool {
public:
    static constexpr const char* toolName = "change_value";

    explicit ChangeValueTool(const AXToolContext& context);

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;

private:
    std::string callGranted(const Json::Value& arguments) const override;
};

} // namespace kestrio
