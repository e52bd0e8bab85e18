#pragma once

#include "AXKit/Tools/AccessibilityTool.h"

namespace kestrio {

// menu_pick: drives an app's menu bar by a path of item titles ("File", then "Export", then "PDF…"),
// pressing each item in turn through the accessibility API. With "observe": "settle" the settle report
// covers the whole walk.
class OpenMenuTool final : public AccessibilityTool {
public:
    static constexpr const char* toolName = "menu_pick";

    explicit OpenMenuTool(const AXToolContext& context)
        : AccessibilityTool(context, AccessibilityGate::Family::elementTools) {}

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;

private:
    std::string callGranted(const Json::Value& arguments) const override;
};

} // namespace kestrio
