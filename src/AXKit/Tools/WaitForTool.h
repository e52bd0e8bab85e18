#pragma once

#include "AXKit/Tools/AccessibilityTool.h"

namespace kestrio {

// wait_for: blocks until an app's interface has gone quiet, an element has appeared or every such
// element has disappeared, or until the timeout, by polling the app's tree (no notifications).
class WaitForTool final : public AccessibilityTool {
public:
    static constexpr const char* toolName = "wait_for";
    static constexpr std::int64_t defaultTimeoutMs = 5000;
    static constexpr std::int64_t defaultIdleMs = 400;
    static constexpr std::int64_t pollMs = 150;
    static constexpr std::int64_t idleWalkDepth = 8;

    explicit WaitForTool(const AXToolContext& context)
        : AccessibilityTool(context, AccessibilityGate::Family::elementTools) {}

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;

private:
    std::string callGranted(const Json::Value& arguments) const override;
};

} // namespace kestrio
