#include "Platform/Simulated/SimulatedWorkspace.h"

#include "Platform/Simulated/SimulatedDesktop.h"

namespace kestrio::Platform {

namespace {

RunningApplication listed(SimulatedApp app, std::optional<std::int32_t> frontmost) {
    RunningApplication entry;
    entry.identity = app.identity;
    entry.pid = app.listedPid.value_or(app.pid);
    entry.bundleId = std::move(app.bundleId);
    entry.localizedName = std::move(app.name);
    entry.activationPolicy = app.policy;
    entry.isActive = frontmost == app.pid;
    if (!app.bundlePath.empty()) {
        entry.bundlePath = std::move(app.bundlePath);
    }
    return entry;
}

} // namespace

std::vector<RunningApplication> SimulatedWorkspace::runningApplications() const {
    const auto lock = desktop_->lock();
    const auto frontmost = desktop_->frontmostPid();
    auto running = desktop_->runningApps();
    std::vector<RunningApplication> apps;
    apps.reserve(running.size());
    for (SimulatedApp& app : running) {
        apps.push_back(listed(std::move(app), frontmost));
    }
    return apps;
}

std::optional<RunningApplication> SimulatedWorkspace::applicationForPid(std::int32_t pid) const {
    const auto lock = desktop_->lock();
    const auto app = desktop_->appForPid(pid);
    if (!app) {
        return std::nullopt;
    }
    return listed(*app, desktop_->frontmostPid());
}

std::optional<std::string> SimulatedWorkspace::urlForApplication(std::string_view bundleId) const {
    const auto app = desktop_->installedApp(std::string(bundleId));
    if (!app) {
        return std::nullopt;
    }
    return "file://" + app->bundlePath + "/";
}

} // namespace kestrio::Platform
