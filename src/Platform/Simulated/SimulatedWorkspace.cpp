/*
 * Answers workspace queries and launches from a shared simulated desktop. Queries about running
 * apps copy the desktop's session and turn each app into a `RunningApplication` through `listed`.
 * Path queries match paths against the desktop's installed-app specs through `installedAt`.
 * `openApplication` resolves the bundle first, launches through the desktop, and then looks the
 * new pid up again through `applicationForPid`. Every path through it calls the completion before
 * returning.
 */
#include "Platform/Simulated/SimulatedWorkspace.h"

#include "Platform/Simulated/SimulatedDesktop.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace kestrio::Platform {

namespace {

// Takes the app by value so its strings can be moved into the entry. The reported pid is
// `listedPid` when one is set, otherwise the real pid. `isActive` compares the frontmost pid with
// the real pid, so an app listed under a different pid can still be active. An empty bundle path
// is reported as absent, not as "".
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

// The installed app whose bundle is at the path, or inside which the path lies.
std::optional<SimulatedAppSpec> installedAt(const SimulatedDesktop& desktop, const std::string& path,
                                            bool insideCounts) {
    // Returns the first match in the desktop's order. Specs without a bundle path never match
    // anything.
    for (SimulatedAppSpec& app : desktop.installedApps()) {
        if (app.bundlePath.empty()) {
            continue;
        }
        // The "/" keeps sibling names apart. With "/Apps/Foo.app", "/Apps/Foo.app/Contents"
        // matches when `insideCounts` is set, but "/Apps/Foo.app2" never matches.
        if (path == app.bundlePath || (insideCounts && path.starts_with(app.bundlePath + "/"))) {
            return std::move(app);
        }
    }
    return std::nullopt;
}

} // namespace

std::vector<RunningApplication> SimulatedWorkspace::runningApplications() const {
    SimulatedDesktop::Session session = desktop_->session();
    std::vector<RunningApplication> apps;
    apps.reserve(session.apps.size());
    // Each session app is moved into its entry because the session is a local copy. This yields
    // one entry per app, in session order.
    for (SimulatedApp& app : session.apps) {
        apps.push_back(listed(std::move(app), session.frontmostPid));
    }
    return apps;
}

std::optional<RunningApplication> SimulatedWorkspace::applicationForPid(std::int32_t pid) const {
    SimulatedDesktop::Session session = desktop_->session();
    // Matches the real pid, not `listedPid`. The entry may therefore report a pid different from
    // the one that was asked for.
    const auto app = std::find_if(session.apps.begin(), session.apps.end(),
                                  [pid](const SimulatedApp& candidate) { return candidate.pid == pid; });
    if (app == session.apps.end()) {
        return std::nullopt;
    }
    return listed(std::move(*app), session.frontmostPid);
}

std::optional<std::string> SimulatedWorkspace::applicationPath(std::string_view bundleId) const {
    const auto app = desktop_->installedApp(std::string(bundleId));
    if (!app) {
        return std::nullopt;
    }
    return app->bundlePath;
}

bool SimulatedWorkspace::fileExists(const std::string& path) const {
    if (installedAt(*desktop_, path, true)) {
        return true;
    }
    // The `error_code` overload reports an unreadable path as not existing instead of throwing.
    std::error_code unreadable;
    return std::filesystem::exists(path, unreadable);
}

std::optional<std::string> SimulatedWorkspace::bundleIdentifierAt(const std::string& path) const {
    // Only an exact bundle path counts here. A path inside a bundle gives nothing, unlike
    // `fileExists`. A bundle whose id is empty also gives nothing.
    const auto app = installedAt(*desktop_, path, false);
    if (!app || app->bundleId.empty()) {
        return std::nullopt;
    }
    return app->bundleId;
}

void SimulatedWorkspace::openApplication(const std::string& path, bool activates, OpenCompletion completion) {
    // Matching is exact, so a file inside a bundle, a folder or any other path is refused before
    // the desktop is asked.
    const auto app = installedAt(*desktop_, path, false);
    if (!app) {
        completion(std::nullopt, LaunchFailure{"The file \"" + path + "\" is not an application bundle."});
        return;
    }
    const SimulatedDesktop::OpenResult opened =
        desktop_->openWith(*app, std::nullopt, {.activate = activates});
    if (const auto* failed = std::get_if<LaunchFailure>(&opened)) {
        completion(std::nullopt, *failed);
        return;
    }
    // The app is looked up by the pid the desktop returned. If that pid is no longer in the
    // session, the completion gets neither an app nor an error.
    completion(applicationForPid(std::get<std::int32_t>(opened)), std::nullopt);
}

} // namespace kestrio::Platform
