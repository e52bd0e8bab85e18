#pragma once

#include "Platform/Workspace.h"

#include <memory>

namespace kestrio::Platform {

class SimulatedDesktop;

// The workspace of a simulated desktop: its running apps, as the workspace would list them.
class SimulatedWorkspace final : public Workspace {
public:
    explicit SimulatedWorkspace(std::shared_ptr<SimulatedDesktop> desktop) : desktop_(std::move(desktop)) {}

    std::vector<RunningApplication> runningApplications() const override;
    std::optional<RunningApplication> applicationForPid(std::int32_t pid) const override;
    std::optional<std::string> applicationPath(std::string_view bundleId) const override;
    // The installed apps' bundle paths answer from the desktop's list; any other path from the real
    // file system, where nothing is an application bundle.
    bool fileExists(const std::string& path) const override;
    std::optional<std::string> bundleIdentifierAt(const std::string& path) const override;
    // Launches through the desktop, as its open command does: the completion comes at once, on the
    // caller's thread, when the app is started (its tree follows after the app's scripted delay).
    void openApplication(const std::string& path, bool activates, OpenCompletion completion) override;

private:
    std::shared_ptr<SimulatedDesktop> desktop_;
};

} // namespace kestrio::Platform
