#pragma once

#include "AXKit/Tools/AccessibilityTool.h"

namespace kestrio {

// focused_element: the element of any app that holds the keyboard focus session-wide, registered and
// summarised with its reference. Changes nothing.
class FocusedElementTool final : public AccessibilityTool {
public:
    static constexpr const char* toolName = "focused_element";

    explicit FocusedElementTool(const AXToolContext& context)
        : AccessibilityTool(context, AccessibilityGate::Family::elementTools) {}

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;

private:
    std::string callGranted(const Json::Value& arguments) const override;
};

} // namespace kestrio
