#pragma once

#include "AXKit/Tools/AccessibilityTool.h"

namespace kestrio {

// element_detail: everything the accessibility API says about one referenced element: its main
// attributes, its value cut to a length the caller chooses, whether the value can be written, its raw
// actions, geometry and the full lists of attribute names. Changes nothing.
class ElementDetailTool final : public AccessibilityTool {
public:
    static constexpr const char* toolName = "element_detail";
    static constexpr std::int64_t defaultMaxValueLength = 5000;
    static constexpr std::int64_t largestMaxValueLength = 100000;

    explicit ElementDetailTool(const AXToolContext& context)
        : AccessibilityTool(context, AccessibilityGate::Family::elementTools) {}

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;

private:
    std::string callGranted(const Json::Value& arguments) const override;
    static std::string detail(const std::string& ref, const AXElement& element, std::int64_t maxLength);
};

} // namespace kestrio
