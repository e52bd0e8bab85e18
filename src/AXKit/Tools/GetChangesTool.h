#pragma once

#include "AXKit/Tools/AccessibilityTool.h"

namespace kestrio {

// get_changes: what changed in an app's interface since the previous get_changes for it (elements that
// appeared, went, or changed a value, title, settable flag, actions or frame); the first call for an
// app only records the baseline, which lives in the connection's registry.
class GetChangesTool final : public AccessibilityTool {
public:
    static constexpr const char* toolName = "get_changes";
    static constexpr std::int64_t defaultDepth = 4;

    explicit GetChangesTool(const AXToolContext& context)
        : AccessibilityTool(context, AccessibilityGate::Family::elementTools) {}

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;

private:
    std::string callGranted(const Json::Value& arguments) const override;
};

} // namespace kestrio
