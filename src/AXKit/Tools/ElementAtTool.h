#pragma once

#include "AXKit/Tools/AccessibilityTool.h"

namespace kestrio {

// element_at: the element under a screen point (global coordinates, origin at the top left of the
// main display), registered and summarised with its reference: the same point gives the same
// reference again. Changes nothing.
class ElementAtTool final : public AccessibilityTool {
public:
    static constexpr const char* toolName = "element_at";

    explicit ElementAtTool(const AXToolContext& context)
        : AccessibilityTool(context, AccessibilityGate::Family::elementTools) {}

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;

private:
    std::string callGranted(const Json::Value& arguments) const override;
};

} // namespace kestrio
