#pragma once

#include "AXKit/Tools/AccessibilityTool.h"

namespace kestrio {

// focus_keyboard: gives a referenced element the keyboard focus by writing its "AXFocused", without a
// click and without bringing its app to the front. "ok" says
// whether the call took; with "observe": "settle" the settle report comes with it.
class FocusKeyboardTool final : public AccessibilityTool {
public:
    static constexpr const char* toolName = "focus_keyboard";

    explicit FocusKeyboardTool(const AXToolContext& context)
        : AccessibilityTool(context, AccessibilityGate::Family::elementTools) {}

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;

private:
    std::string callGranted(const Json::Value& arguments) const override;
};

} // namespace kestrio
