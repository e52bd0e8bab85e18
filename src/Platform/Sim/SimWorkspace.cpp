/*
 * Answers workspace queries from a simulated desktop's app records. listed turns one app into a
 * RunningApplication, marked active when its pid equals the desktop's frontmost pid. Both queries
 * over running apps hold the desktop's lock while they read.
 */
#include "Platform/Sim/SimWorkspace.h"

#include "Platform/Sim/SimDesktop.h"

namespace kestrio::Platform {

namespace {

RunningApplication listed(const SimApp& app, std::optional<std::int32_t> frontmost) {
    RunningApplication entry;
    entry.identity = app.identity;
    // When a listed pid is set, the entry shows it instead of the app's own pid; isActive still
    // compares the own pid.
    entry.pid = app.listedPid.value_or(app.pid);
    entry.bundleId = app.bundleId;
    entry.localizedName = app.name;
    entry.activationPolicy = app.policy;
    entry.isActive = frontmost == app.pid;
    // An empty bundle path leaves the entry's path unset.
    if (!app.bundlePath.empty()) {
        entry.bundlePath = app.bundlePath;
    }
    return entry;
}

} // namespace

std::vector<RunningApplication> SimWorkspace::runningApplications() const {
    const auto lock = desktop_->lock();
    const auto frontmost = desktop_->frontmostPid();
    std::vector<RunningApplication> apps;
    for (const SimApp& app : desktop_->runningApps()) {
        apps.push_back(listed(app, frontmost));
    }
    return apps;
}

std::optional<RunningApplication> SimWorkspace::applicationForPid(std::int32_t pid) const {
    const auto lock = desktop_->lock();
    const auto app = desktop_->appForPid(pid);
    if (!app) {
        return std::nullopt;
    }
    return listed(*app, desktop_->frontmostPid());
}

std::optional<std::string> SimWorkspace::urlForApplication(std::string_view bundleId) const {
    const auto app = desktop_->installedApp(std::string(bundleId));
    if (!app) {
        return std::nullopt;
    }
    return "file://" + app->bundlePath + "/";
}

} // namespace kestrio::Platform
