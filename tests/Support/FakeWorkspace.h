/*
 * Fakes a workspace for tests: an ordered list of running applications that addApp appends to and
 * lookups scan by pid. Every query about installed files answers nothing, and opening an
 * application always fails.
 */
#pragma once

#include "Platform/Workspace.h"

#include <algorithm>
#include <vector>

namespace kestrio::TestSupport {

// A workspace whose running applications a test lists; nothing is installed.
class FakeWorkspace final : public Platform::Workspace {
public:
    // A regular app, listed after the ones before it.
    void addApp(std::int32_t pid, std::string bundleId, std::string name, bool regular = true,
                bool active = false) {
        Platform::RunningApplication app;
        // Identity is the position in the list counted from 1, regardless of pid, so the third app
        // added gets 3.
        app.identity = apps_.size() + 1;
        app.pid = pid;
        app.bundleId = std::move(bundleId);
        app.localizedName = std::move(name);
        // An app added with regular false gets the prohibited policy.
        app.activationPolicy =
            regular ? Platform::ActivationPolicy::regular : Platform::ActivationPolicy::prohibited;
        app.isActive = active;
        apps_.push_back(std::move(app));
    }

    std::vector<Platform::RunningApplication> runningApplications() const override { return apps_; }

    std::optional<Platform::RunningApplication> applicationForPid(std::int32_t pid) const override {
        // When two apps share a pid, the first one added is returned.
        const auto found =
            std::find_if(apps_.begin(), apps_.end(),
                         [&](const Platform::RunningApplication& app) { return app.pid == pid; });
        return found == apps_.end() ? std::nullopt : std::optional(*found);
    }

    std::optional<std::string> applicationPath(std::string_view) const override { return std::nullopt; }
    bool fileExists(const std::string&) const override { return false; }
    std::optional<std::string> bundleIdentifierAt(const std::string&) const override { return std::nullopt; }
    // The completion runs before openApplication returns, with no application and a failure
    // message naming the path.
    void openApplication(const std::string& path, bool, OpenCompletion completion) override {
        completion(std::nullopt, Platform::LaunchFailure{"No application at " + path + "."});
    }

private:
    std::vector<Platform::RunningApplication> apps_;
};

} // namespace kestrio::TestSupport
