#pragma once

#include "AXKit/Tools/AccessibilityTool.h"
#include "Platform/Deadline.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kestrio {

// launch_app: starts an app given as an application bundle path or a bundle id through the workspace,
// or reuses its running instance; waits for its pid and its accessibility tree, and answers its
// referenced hierarchy as control_app does, with whether it was launched and whether a window is up.
// Never resolves loose names. Only an application bundle is ever started: the workspace refuses any
// other path with its own error. Blocks the connection's request queue for at most the call's timeout
// for the launch, the same again for the pid and the tree, 0.3 s of settling and 10 s of walking.
class LaunchAppTool final : public AccessibilityTool {
public:
    static constexpr const char* toolName = "launch_app";

    explicit LaunchAppTool(const AXToolContext& context);

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;

    // The app an argument names: its bundle path and, when known, its bundle id.
    struct Target {
        std::string bundlePath;
        std::optional<std::string> bundleId;
    };

private:
    std::string callGranted(const Json::Value& arguments) const override;
    Json::Value reuse(const Platform::RunningApplication& app, const Target& target, bool activates,
                      double timeoutSeconds) const;
    Json::Value launch(const Target& target, bool activates, double timeoutSeconds) const;
    // Waits until the deadline for the app's tree to have a child, settles, and walks it.
    Json::Value awaitAndWalk(std::int32_t pid, const std::string& name, const std::string& bundleId,
                             bool launched, const Platform::Deadline& deadline) const;

    Platform::Services platform_;
};

} // namespace kestrio
