#pragma once

#include "AXKit/Tools/AccessibilityTool.h"

namespace kestrio {

// expand: loads what an earlier walk left unloaded under a reference (the nodes shown with hidden
// counts), keeping the nodes already loaded, until done or the timeout (5 s by default); stores the
// result in the registry and answers it as hierarchy text. A reference without a stored node or a
// live element is walked afresh from its nearest live ancestor instead (ActedResponse::subtreeResponse).
class ExpandTool final : public AccessibilityTool {
public:
    static constexpr const char* toolName = "expand";

    explicit ExpandTool(const AXToolContext& context);

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;

private:
    std::string callGranted(const Json::Value& arguments) const override;
};

} // namespace kestrio
