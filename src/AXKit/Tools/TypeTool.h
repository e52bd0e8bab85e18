#pragma once

#include "AXKit/ToolKit/ActedResponse.h"
#include "AXKit/Tools/AccessibilityTool.h"
#include "AXKit/TypeOutcome.h"
#include "Platform/Deadline.h"

#include <functional>
#include <string>

namespace kestrio {

// type: enters a text. With a reference it first inserts the text through the accessibility API; where
// the element does not take that, it brings the app forward, focuses the element (through the API, or
// with a click on a text field), types keystrokes through the type callback, and pastes instead when
// the keystrokes left a checkable field unchanged. Without a reference it types into the current focus.
// The answer's "via" names the path that ran ("ax", "keys", "paste", "paste_retry").
//
// Posts nothing itself: the click and type callbacks do (from this thread). With a reference the answer
// carries no "error" even when "success" is false, and ends with the re-walked refresh scope.
class TypeTool final : public AccessibilityTool {
public:
    static constexpr const char* toolName = "type";

    explicit TypeTool(const AXToolContext& context);

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;

private:
    std::string callGranted(const Json::Value& arguments) const override;
    std::string typeIntoFocus(const std::string& text, bool paste) const;
    // The call with a reference; `overall` is the call's budget, which decides whether a paste retry
    // still fits.
    std::string typeIntoTarget(const ActedResponse::Target& target, const std::string& text, bool paste,
                               const Platform::Deadline& overall) const;
    // The type callback's outcome; nothing delivered without a callback.
    TypeOutcome typed(const std::string& text, bool paste, const std::function<bool()>& consumed) const;

    Platform::Services platform_;
    AXToolContext::TypeCallback type_;
    AXToolContext::ClickCallback click_;
};

} // namespace kestrio
