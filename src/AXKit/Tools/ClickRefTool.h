#pragma once

#include "AXKit/ToolKit/ActedResponse.h"
#include "AXKit/Tools/AccessibilityTool.h"

#include <cstdint>

namespace kestrio {

// click: a real left click (single, double or triple) at an element's activation point, or its frame's
// centre, through the click callback, after bringing its app to the front; settles and answers with the
// re-walked refresh scope. A posted click is all it knows: the answer's note says to check the effect.
class ClickRefTool final : public AccessibilityTool {
public:
    static constexpr const char* toolName = "click";

    explicit ClickRefTool(const AXToolContext& context);

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;

private:
    std::string callGranted(const Json::Value& arguments) const override;
    std::string clickTarget(const ActedResponse::Target& target, std::int64_t count) const;

    Platform::Services platform_;
    AXToolContext::ClickCallback click_;
};

} // namespace kestrio
