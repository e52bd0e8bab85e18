#pragma once

#include "AXKit/Tools/AccessibilityTool.h"
#include "Platform/Clock.h"

namespace kestrio {

// element_detail: everything the accessibility API says about one referenced element: its main
// attributes, its value cut to a length the caller chooses, whether the value can be written, its raw
// actions, geometry and the full lists of attribute names. Changes nothing.
//
// Each read waits at most readSeconds. An element that leaves its role unanswered, or another of its
// texts for the whole wait, is read no further and gives "element_not_ready" with "ref" and a "howToFix" that
// says it did not answer, the way a stale reference gives "stale_ref"; the reference is kept for a retry.
class ElementDetailTool final : public AccessibilityTool {
public:
    static constexpr const char* toolName = "element_detail";
    static constexpr std::int64_t defaultMaxValueLength = 5000;
    static constexpr std::int64_t largestMaxValueLength = 100000;
    static constexpr float readSeconds = 5.0f;

    explicit ElementDetailTool(const AXToolContext& context)
        : AccessibilityTool(context, AccessibilityGate::Family::elementTools) {}

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;

private:
    std::string callGranted(const Json::Value& arguments) const override;
    static std::string detail(const std::string& ref, const AXElement& element, std::int64_t maxLength,
                              Platform::Clock& clock);
};

} // namespace kestrio
