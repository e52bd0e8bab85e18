#pragma once

#include "AXKit/Tools/AccessibilityTool.h"

namespace kestrio {

// find_elements: a budgeted breadth-first search of one app's live tree for elements whose texts,
// role, identifier or actions match, each returned with a reference every tool of the connection
// takes, and diagnostics that say how far the search got (with a hint when nothing matched).
class FindElementsTool final : public AccessibilityTool {
public:
    static constexpr const char* toolName = "find_elements";
    // Seconds kept back from the shared budget for the rest of the call.
    static constexpr double reserveSeconds = 20;

    explicit FindElementsTool(const AXToolContext& context)
        : AccessibilityTool(context, AccessibilityGate::Family::elementTools) {}

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;

private:
    std::string callGranted(const Json::Value& arguments) const override;
};

} // namespace kestrio
