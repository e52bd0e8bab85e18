#pragma once

#include "AXKit/Tools/AccessibilityTool.h"

namespace kestrio {

// change_text: writes a text into a referenced element's "AXValue" through the accessibility API (no
// keystrokes, no clicks), only where the value is settable; then lets the interface settle and answers
// the re-walked hierarchy around the element (ActedResponse).
class ChangeTextTool final : public AccessibilityTool {
public:
    static constexpr const char* toolName = "change_text";

    explicit ChangeTextTool(const AXToolContext& context);

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;

private:
    std::string callGranted(const Json::Value& arguments) const override;
};

} // namespace kestrio
