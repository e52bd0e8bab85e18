#pragma once

#include "AXKit/AppResolver.h"
#include "AXKit/Tools/AccessibilityTool.h"

namespace kestrio {

// control_app: one app's whole control tree as hierarchy text with references, stored in the registry
// for the acting tools. Resolves the identity over the running apps; when none fits, launches it
// (bundle path, bundle id or app name) and walks the launched app, reporting the launch's timings. When
// the launch fails, a running app's window title may still name it; one that did not answer is said to be
// unread rather than missing.
class ControlAppTool final : public AccessibilityTool {
public:
    static constexpr const char* toolName = "control_app";
    // The launch waits this long whatever the call's timeout.
    static constexpr double launchSeconds = 15;

    explicit ControlAppTool(const AXToolContext& context);

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;

    // The call's arguments, read.
    struct Reading;

private:
    std::string callGranted(const Json::Value& arguments) const override;
    // The resolved app's tree, after the window check, or why there is none.
    Json::Value drive(const AppResolver::AppMatch& match, const Reading& reading) const;
    Json::Value launch(const std::string& identity, const Reading& reading) const;

    Platform::Services platform_;
};

} // namespace kestrio
