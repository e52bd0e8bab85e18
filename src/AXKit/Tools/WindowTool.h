#pragma once

#include "AXKit/Tools/AccessibilityTool.h"

namespace kestrio {

// window: moves, resizes, minimises, restores or raises a referenced window by writing its
// accessibility attributes or performing its raise action; never synthetic input. The numbers go to
// the app unchanged (it may adjust or refuse them, which shows in "ok" and in a settle report).
class WindowTool final : public AccessibilityTool {
public:
    static constexpr const char* toolName = "window";

    explicit WindowTool(const AXToolContext& context)
        : AccessibilityTool(context, AccessibilityGate::Family::elementTools) {}

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;

private:
    std::string callGranted(const Json::Value& arguments) const override;
};

} // namespace kestrio
