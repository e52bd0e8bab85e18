/*
 * Lists the running apps that can be driven, each with a pid above 0. `current` walks the
 * workspace's list and asks `usablePid` for each app. `usablePid` takes the app's own pid when it
 * is positive. For the Device Hub it falls back to `windowServerPid`, which looks up every window
 * owner from `windowOwnerPIDs` in the workspace and accepts one only if exactly one pid belongs to
 * the same app by identity or bundle id. Every call reads the platform afresh.
 */
#include "KestrioMCPCore/Apps/RunningApps.h"

#include "Text/Text.h"

namespace kestrio::RunningApps {

namespace {

// A match on the bundle id is enough; otherwise the localized name decides, and it gives false
// when there is no name.
bool isDeviceHub(const Platform::RunningApplication& app) {
    // Both names compared against are ASCII, so ASCII case folding is what matters here.
    if (app.bundleId) {
        if (Text::equalsIgnoringASCIICase(*app.bundleId, deviceHubBundleId)) {
            return true;
        }
    }
    return app.localizedName && Text::equalsIgnoringASCIICase(*app.localizedName, deviceHubName);
}

// Returns nothing without a workspace. It considers every window, not just the ones shown, since
// the hub's windows may all be hidden.
std::optional<std::int32_t> windowServerPid(const Platform::Services& services,
                                            const Platform::RunningApplication& app) {
    if (!services.workspace) {
        return std::nullopt;
    }
    std::set<std::int32_t> matching;
    for (const std::int32_t owner : windowOwnerPIDs(services, false)) {
        // Owners below 1 are skipped, so any pid returned keeps `RunningApp`'s rule of 1 or more.
        if (owner < 1) {
            continue;
        }
        const auto candidate = services.workspace->applicationForPid(owner);
        if (!candidate) {
            continue;
        }
        const bool sameApp = candidate->identity == app.identity;
        const bool sameBundle = candidate->bundleId && app.bundleId && *candidate->bundleId == *app.bundleId;
        if (sameApp || sameBundle) {
            matching.insert(owner);
        }
    }
    // Two matching pids are as much nothing as none; no guess is made between them.
    if (matching.size() != 1) {
        return std::nullopt;
    }
    return *matching.begin();
}

} // namespace

std::set<std::int32_t> windowOwnerPIDs(const Platform::Services& services, bool onScreenOnly) {
    if (!services.windowServer) {
        return {};
    }
    // A missing window list gives the same empty set as a missing window server.
    const auto windows = services.windowServer->windowList(
        onScreenOnly ? Platform::WindowListOption::onScreenOnly : Platform::WindowListOption::all);
    std::set<std::int32_t> owners;
    if (!windows) {
        return owners;
    }
    for (const Platform::WindowInfo& window : *windows) {
        // Windows without an owner pid add nothing.
        if (window.ownerPid) {
            owners.insert(*window.ownerPid);
        }
    }
    return owners;
}

std::optional<std::int32_t> usablePid(const Platform::Services& services,
                                      const Platform::RunningApplication& app) {
    // A pid of 0 or below falls through to the Device Hub check.
    if (app.pid > 0) {
        return app.pid;
    }
    if (isDeviceHub(app)) {
        return windowServerPid(services, app);
    }
    return std::nullopt;
}

std::vector<RunningApp> current(const Platform::Services& services) {
    std::vector<RunningApp> apps;
    if (!services.workspace) {
        return apps;
    }
    // Taken by value and not const, so the names can be moved out below.
    auto listed = services.workspace->runningApplications();
    apps.reserve(listed.size());
    for (Platform::RunningApplication& app : listed) {
        const auto pid = usablePid(services, app);
        if (!pid) {
            continue;
        }
        // The moves come only after `usablePid` has read `bundleId` and the name; moving them
        // earlier would break the Device Hub match.
        apps.push_back(RunningApp{
            *pid,
            std::move(app.bundleId).value_or(std::string()),
            std::move(app.localizedName).value_or(std::string(unknownName)),
            app.activationPolicy == Platform::ActivationPolicy::regular,
            app.isActive,
        });
    }
    return apps;
}

} // namespace kestrio::RunningApps
