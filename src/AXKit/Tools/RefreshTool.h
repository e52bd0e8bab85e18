#pragma once

#include "AXKit/Tools/AccessibilityTool.h"

namespace kestrio {

// refresh: throws away the stored subtree under a reference and walks it again completely from its
// nearest live element until done or the timeout (7 s by default); stores it in the registry and
// answers it as hierarchy text (ActedResponse::subtreeResponse).
class RefreshTool final : public AccessibilityTool {
public:
    static constexpr const char* toolName = "refresh";

    explicit RefreshTool(const AXToolContext& context);

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;

private:
    std::string callGranted(const Json::Value& arguments) const override;
};

} // namespace kestrio
