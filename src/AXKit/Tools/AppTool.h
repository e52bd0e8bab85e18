#pragma once

#include "AXKit/Tools/AccessibilityTool.h"

namespace kestrio {

// app: a curated summary of one running app (its windows, menus and the active window's controls by
// kind) with guidance written against its references. Resolves the identity, window titles included
// when nothing else fits; brings the app to the front unless asked not to; never launches anything.
// Every element walked gets its reference and the app's stored tree is replaced.
class AppTool final : public AccessibilityTool {
public:
    static constexpr const char* toolName = "app";

    explicit AppTool(const AXToolContext& context);

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;

private:
    std::string callGranted(const Json::Value& arguments) const override;

    Platform::Services platform_;
};

} // namespace kestrio
