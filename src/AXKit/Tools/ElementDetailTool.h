#pragma once

#include "AXKit/Tools/AccessibilityTool.h"
#include "Platform/Deadline.h"

namespace kestrio {

// element_detail: everything the accessibility API says about one referenced element: its main
// attributes, its value cut to a length the caller chooses, whether the value can be written, its raw
// actions, geometry and the full lists of attribute names. Changes nothing.
//
// The reads of one element share readsSeconds: each waits at most what is left of them, and none is
// made once they are up. An element that does not answer its first read (its role), or whose reads
// run past that time, gives "element_not_ready" with "ref" and a "howToFix" that says it did not
// answer, the way a stale reference gives "stale_ref"; the reference is kept for a retry.
class ElementDetailTool final : public AccessibilityTool {
public:
    static constexpr const char* toolName = "element_detail";
    static constexpr std::int64_t defaultMaxValueLength = 5000;
    static constexpr std::int64_t largestMaxValueLength = 100000;
    static constexpr float readsSeconds = 5.0f;

    explicit ElementDetailTool(const AXToolContext& context)
        : AccessibilityTool(context, AccessibilityGate::Family::elementTools) {}

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;

private:
    std::string callGranted(const Json::Value& arguments) const override;
    static std::string detail(const std::string& ref, const AXElement& element, std::int64_t maxLength,
                              const Platform::Deadline& deadline);
};

} // namespace kestrio
