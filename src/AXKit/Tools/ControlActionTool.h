#pragma once

#include "AXKit/AXElement.h"
#include "AXKit/Tools/AccessibilityTool.h"

namespace kestrio {

// action: performs one accessibility action on a reference (a short verb, a full action name or the
// label of an app's custom action, matched case-sensitively), or opens or closes a disclosure element
// with the pseudo-actions "disclose" and "collapse"; then lets the interface settle and answers the
// re-walked hierarchy around the element (ActedResponse).
class ControlActionTool final : public AccessibilityTool {
public:
    static constexpr const char* toolName = "action";

    explicit ControlActionTool(const AXToolContext& context);

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;

    // Opens (or closes) the element through a settable "AXDisclosing"; failing that, presses its first
    // disclosure-triangle child, which toggles it whatever `open` says. Whether a change was made.
    static bool toggleDisclosure(const AXElement& element, bool open);

private:
    std::string callGranted(const Json::Value& arguments) const override;
};

} // namespace kestrio
