/*
 * Answers launch_app. It turns the app argument into a target bundle path and bundle id, reuses a
 * running instance if the workspace lists one and otherwise opens the bundle, then waits for a
 * usable pid and a first window before walking the tree into the registry. The launch completion
 * hands its result across through a shared OneShotBox, which this call waits on with the platform
 * clock. Failures come back as ToolError objects with the success flag, and both paths end in
 * awaitAndWalk, which adds launched and ready to the control_app-style tree answer.
 */
#include "AXKit/Tools/LaunchAppTool.h"

#include "AXKit/AXElement.h"
#include "AXKit/ToolKit/AppDriving.h"
#include "KestrioMCPCore/Apps/RunningApps.h"
#include "KestrioMCPCore/ToolKit/JSONText.h"
#include "KestrioMCPCore/ToolKit/ToolArguments.h"
#include "KestrioMCPCore/ToolKit/ToolDescriptor.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"
#include "KestrioMCPCore/ToolKit/ToolTimeout.h"
#include "Platform/OneShotBox.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace kestrio {

namespace {

constexpr const char* launchAppDescription =
    "Launch an app and return the same ref-bearing hierarchy as control_app — ready to drive. "
    "`app` is a .app filesystem path (e.g. /Applications/Safari.app) or a bundle id "
    "(e.g. com.apple.Safari); whichever you pass, it's launched if not running (or reused if it is, "
    "launched:false), then walked once its first window appears. "
    "Use this when control_app returned no_match because the app isn't running. "
    "Requires Accessibility.";
constexpr const char* appParameterDescription =
    "A .app filesystem path (contains a slash, "
    "e.g. /Applications/Safari.app or ~/Applications/MyApp.app) OR a bundle id (e.g. com.apple.Safari), "
    "the latter resolved via Launch Services.";
constexpr const char* launchAppActivateDescription = "Bring the app to the front (default true).";
constexpr const char* launchAppTimeoutDescription =
    "Seconds to wait for the app to launch and show its first window (default 15).";

constexpr double launchAppDefaultTimeoutSeconds = 15;
constexpr double launchAppReserveSeconds = 32;
// Poll and settle pauses are in seconds; the walk gets its own 10 second budget after the wait,
// and the answer is cut at 1200 lines or 40000 characters.
constexpr double pollSeconds = 0.15;
constexpr double settleSeconds = 0.3;
constexpr double walkSeconds = 10;
constexpr std::int64_t maxLines = 1200;
constexpr std::int64_t maxChars = 40000;
constexpr const char* missingAppAdvice = "Provide app: a .app path or a bundle id.";

using LaunchBox = Platform::OneShotBox<Platform::RunningApplication, Platform::LaunchFailure>;

// Both not-found cases share this error and differ only in the advice, which names the missing
// path or bundle id.
std::string appNotFound(const std::string& app, const std::string& advice) {
    return ToolError("app_not_found", ToolError::Flag::success).howToFix(advice).with("app", app).text();
}

// Returned both when a reused app has no usable pid and when a launched one still has none at its
// deadline.
Json::Value pidlessAppError(const std::string& name, const std::string& bundleId) {
    return ToolError("app_pid_unavailable", ToolError::Flag::success)
        .with("name", name)
        .with("bundleId", bundleId)
        .howToFix(name + " is running but macOS reports no process id for it, and it owns no window to "
                         "recover one from. Quit and relaunch it, then retry.")
        .object();
}

// The first running app with the bundle id (when known), else the first whose bundle is at the path.
std::optional<Platform::RunningApplication> runningInstance(const Platform::Workspace& workspace,
                                                            const LaunchAppTool::Target& target) {
    const std::vector<Platform::RunningApplication> apps = workspace.runningApplications();
    auto found = apps.end();
    // A bundle id match is tried first; only when there is no bundle id, or no app has it, does
    // the search fall back to comparing bundle paths.
    if (target.bundleId) {
        found = std::find_if(apps.begin(), apps.end(), [&](const Platform::RunningApplication& app) {
            return app.bundleId == target.bundleId;
        });
    }
    if (found == apps.end()) {
        found = std::find_if(apps.begin(), apps.end(), [&](const Platform::RunningApplication& app) {
            // Apps without a bundle path are skipped, and each listed path is standardized before
            // it is compared with the target path.
            return app.bundlePath && AppDriving::standardizedPath(*app.bundlePath) == target.bundlePath;
        });
    }
    return found == apps.end() ? std::nullopt : std::optional(*found);
}

// The app's record as the workspace lists it now (a launched app may get its pid later), or the last
// one known once it is no longer listed.
Platform::RunningApplication relisted(const Platform::Workspace& workspace,
                                      const Platform::RunningApplication& app) {
    // Matched by identity rather than pid, because the record being refreshed may not have a pid
    // yet.
    for (Platform::RunningApplication& listed : workspace.runningApplications()) {
        if (listed.identity == app.identity) {
            return std::move(listed);
        }
    }
    return app;
}

std::string nameOf(const Platform::RunningApplication& app) {
    return app.localizedName.value_or(std::string(RunningApps::unknownName));
}

std::string bundleIdOf(const Platform::RunningApplication& app, const LaunchAppTool::Target& target) {
    // Prefers the running app's bundle id, then the target's, and falls back to an empty string.
    return app.bundleId.value_or(target.bundleId.value_or(""));
}

} // namespace

LaunchAppTool::LaunchAppTool(const AXToolContext& context)
    : AccessibilityTool(context, AccessibilityGate::Family::controlAppTools),
      platform_(context.tools.platform) {}

Json::Value LaunchAppTool::descriptor() const {
    using Parameter = ToolSchema::Parameter;
    static const Json::Value descriptor =
        ToolDescriptor::of(toolName, launchAppDescription,
                           ToolSchema()
                               .required("app", Parameter::string(appParameterDescription))
                               .optional("activate", Parameter::boolean(launchAppActivateDescription))
                               .optional("timeout", Parameter::number(launchAppTimeoutDescription)));
    return descriptor;
}

std::string LaunchAppTool::callGranted(const Json::Value& arguments) const {
    // Dead apps are dropped from the registry first, before any lookup or launch.
    registry().evictDeadApps();
    const std::optional<std::string> app = AppDriving::nonEmptyText(arguments, "app");
    if (!app) {
        return ToolError("missing_app", ToolError::Flag::success).howToFix(missingAppAdvice).text();
    }
    const bool activates = AppDriving::activates(arguments);
    const double timeout = ToolTimeout::seconds(ToolArguments::doubleValue(arguments, "timeout"),
                                                launchAppDefaultTimeoutSeconds, launchAppReserveSeconds);

    Target target;
    // A value that names a path is made absolute and must exist, and its bundle id is read from
    // the bundle and may be absent; anything else is taken as a bundle id and resolved to an
    // installed path.
    if (AppDriving::namesAPath(*app)) {
        target.bundlePath = AppDriving::absolutePath(platform_, *app);
        if (!platform_.workspace->fileExists(target.bundlePath)) {
            return appNotFound(*app, "No file at " + *app + ".");
        }
        target.bundleId = platform_.workspace->bundleIdentifierAt(target.bundlePath);
    } else {
        const std::optional<std::string> path = platform_.workspace->applicationPath(*app);
        if (!path) {
            return appNotFound(*app, "No installed app with bundle id " + *app + ".");
        }
        // The target holds the bundle path and then the bundle id, so a bundle id lookup fills
        // both fields.
        target = {*path, *app};
    }

    // A running instance wins: the app is reused and answered with launched false rather than
    // opened again.
    if (const auto running = runningInstance(*platform_.workspace, target)) {
        return JSONText::from(reuse(*running, target, activates, timeout));
    }
    return JSONText::from(launch(target, activates, timeout));
}

Json::Value LaunchAppTool::reuse(const Platform::RunningApplication& app, const Target& target,
                                 bool activates, double timeoutSeconds) const {
    const std::string name = nameOf(app);
    // A running app without a usable pid fails at once here; only a freshly launched one is polled
    // for its pid.
    const std::optional<std::int32_t> pid = RunningApps::usablePid(platform_, app);
    if (!pid) {
        return pidlessAppError(name, bundleIdOf(app, target));
    }
    // Activation is skipped silently when no app activation service is present.
    if (activates && platform_.appActivation) {
        platform_.appActivation->activate(app);
    }
    return awaitAndWalk(*pid, name, bundleIdOf(app, target), false,
                        Platform::Deadline(*platform_.clock, timeoutSeconds));
}

Json::Value LaunchAppTool::launch(const Target& target, bool activates, double timeoutSeconds) const {
    Platform::Clock& clock = *platform_.clock;
    // The completion keeps the box alive for as long as the workspace keeps the completion.
    const auto box = std::make_shared<LaunchBox>();
    platform_.workspace->openApplication(target.bundlePath, activates, [box](auto app, auto error) {
        box->deliver(std::move(app), std::move(error));
    });
    // On timeout only the whole seconds are reported, so a timeout of 15.7 reads "15s".
    if (!Platform::awaitDelivery(*box, clock, timeoutSeconds)) {
        return ToolError("launch_timeout", ToolError::Flag::success)
            .howToFix("App did not start within " +
                      std::to_string(static_cast<std::int64_t>(std::trunc(timeoutSeconds))) + "s.")
            .object();
    }
    if (box->error()) {
        return ToolError("launch_failed", ToolError::Flag::success)
            .with("message", box->error()->description)
            .object();
    }
    // A delivery carrying neither an app nor an error still counts as a failed launch, reported
    // without a message.
    if (!box->value()) {
        return ToolError("launch_failed", ToolError::Flag::success).object();
    }

    Platform::RunningApplication app = *box->value();
    const std::string name = nameOf(app);
    // A new deadline of the same length starts after delivery, so pid polling and the window wait
    // share it but not the time spent waiting for the launch.
    const Platform::Deadline deadline(clock, timeoutSeconds);
    std::optional<std::int32_t> pid = RunningApps::usablePid(platform_, app);
    // Polled every 0.15 s, with the record re-read through relisted before each new pid check.
    while (!pid) {
        if (deadline.expired()) {
            return pidlessAppError(name, bundleIdOf(app, target));
        }
        clock.sleepFor(pollSeconds);
        app = relisted(*platform_.workspace, app);
        pid = RunningApps::usablePid(platform_, app);
    }
    return awaitAndWalk(*pid, name, bundleIdOf(app, target), true, deadline);
}

Json::Value LaunchAppTool::awaitAndWalk(std::int32_t pid, const std::string& name,
                                        const std::string& bundleId, bool launched,
                                        const Platform::Deadline& deadline) const {
    Platform::Clock& clock = *platform_.clock;
    const AXElement app = AXElement::application(*platform_.accessibility, pid);
    // Set before polling so that each children read is bounded by the messaging timeout.
    app.setMessagingTimeout(AppDriving::walkMessagingTimeoutSeconds);
    // Waits until the application element reports any child or the deadline passes; the 0.3 s
    // settle pause follows either way, and ready then reports whether a window exists.
    while (!deadline.expired() && app.children().empty()) {
        clock.sleepFor(pollSeconds);
    }
    clock.sleepFor(settleSeconds);
    const bool ready = app.hasWindow();
    const std::optional<ControlNode> tree =
        AppDriving::walkAndStore(registry(), platform_, pid, walkSeconds, std::nullopt, false);
    Json::Value result = AppDriving::treeAnswer(*tree, pid, bundleId, name, maxLines, maxChars);
    // Launched is true only on the launch path; ready can be false when the deadline ran out
    // before a window appeared.
    result["launched"] = launched;
    result["ready"] = ready;
    return result;
}

} // namespace kestrio
