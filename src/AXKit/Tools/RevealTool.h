#pragma once

#include "AXKit/Tools/AccessibilityTool.h"

namespace kestrio {

// reveal: asks a referenced element's container to scroll it into view ("AXScrollToVisible"). "ok" says
// whether the call took; with "observe": "settle" the settle report comes with it.
class RevealTool final : public AccessibilityTool {
public:
    static constexpr const char* toolName = "reveal";

    explicit RevealTool(const AXToolContext& context)
        : AccessibilityTool(context, AccessibilityGate::Family::elementTools) {}

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;

private:
    std::string callGranted(const Json::Value& arguments) const override;
};

} // namespace kestrio
