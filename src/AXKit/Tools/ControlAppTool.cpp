#include "AXKit/Tools/ControlAppTool.h"

#include "AXKit/ToolKit/AppDriving.h"
#include "AXKit/ToolKit/AppLauncher.h"
#include "KestrioMCPCore/Apps/RunningApps.h"
#include "KestrioMCPCore/ToolKit/JSONText.h"
#include "KestrioMCPCore/ToolKit/ToolArguments.h"
#include "KestrioMCPCore/ToolKit/ToolDescriptor.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"
#include "KestrioMCPCore/ToolKit/ToolTimeout.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace kestrio {

namespace {

constexpr const char* controlAppDescription =
    "Resolve an app by exact pid, a case-insensitive substring of its bundle id or app name "
    "(the same matching `list_app_windows` uses), or a window title, and return a compact, "
    "ref-bearing UI hierarchy to drive (with action/change_text/change_value/expand/refresh). "
    "If no running app matches, it will try to LAUNCH the identity (as a bundle id, app name, "
    "or .app path) and then drive it (response includes launched:true). "
    "When a container is still holding content back — a device/simulator screen, "
    "or children not yet loaded — a `guidance` block names it with the expand call that loads it. "
    "Requires Accessibility.";
constexpr const char* controlAppWindowDescription =
    "Optional window title to scope to one window — EXACT and case-sensitive here (unlike `app`, "
    "which also accepts a substring). "
    "A miss returns window_not_found with the available titles.";
constexpr const char* controlAppTimeoutDescription =
    "Seconds to spend loading the tree (default 10). Unreached nodes show as [N hidden].";
constexpr const char* maxLinesDescription = "Max hierarchy lines to return (default 1200, max 20000). "
                                            "Any cut is reported inline. "
                                            "Prefer scoping with `window` over raising this.";
constexpr const char* maxCharsDescription =
    "Max hierarchy characters to return (default 40000, max 500000). "
    "This is the cap that usually bites: one node can carry a huge value (a terminal's scrollback), "
    "so a small tree can still exceed what the client accepts.";

constexpr std::string_view windowAdvice =
    "Pass one of `availableWindows` verbatim, or omit `window` for the whole app.";

constexpr double controlAppDefaultTimeoutSeconds = 10;
constexpr double controlAppReserveSeconds = 15;
constexpr double defaultMaxLines = 1200;
constexpr double defaultMaxChars = 40000;

// The number truncated toward zero and clamped into the range; any size of number fits.
std::int64_t clamped(std::optional<double> value, double fallback, double low, double high) {
    return static_cast<std::int64_t>(std::clamp(std::trunc(value.value_or(fallback)), low, high));
}

std::string launchFailedAdvice(const std::string& identity) {
    return "No running app matched, and launching \"" + identity +
           "\" failed — check the app name, bundle id, or path.";
}

std::string launchFailedTitlesUnreadAdvice(const std::string& identity) {
    return "No running app matched by name or bundle id, launching \"" + identity +
           "\" failed, and not every app's windows answered, so whether a window title contains it is "
           "unknown. Retry in a moment, or check the app name, bundle id, or path.";
}

Json::Value noMatch(Json::Value timing, const std::string& advice) {
    return ToolError("no_match", ToolError::Flag::success)
        .with("_timing", std::move(timing))
        .howToFix(advice)
        .object();
}

// A window that did not answer may be the one asked for: it is not called missing.
ToolError windowNotFound(const std::string& appName, const std::string& window, bool unanswered) {
    const std::string finding =
        unanswered ? "Not every window of " + appName +
                         " answered, so whether one has the exact (case-sensitive) title '" + window +
                         "' is unknown. Retry in a moment. "
                   : "No window of " + appName + " has the exact (case-sensitive) title '" + window + "'. ";
    return ToolError("window_not_found", ToolError::Flag::success)
        .with("message", finding + std::string(windowAdvice))
        .with("requestedWindow", window);
}

} // namespace

struct ControlAppTool::Reading {
    std::optional<std::string> window;
    double timeout = controlAppDefaultTimeoutSeconds;
    std::int64_t maxLines = 0;
    std::int64_t maxChars = 0;
};

ControlAppTool::ControlAppTool(const AXToolContext& context)
    : AccessibilityTool(context, AccessibilityGate::Family::controlAppTools),
      platform_(context.tools.platform) {}

Json::Value ControlAppTool::descriptor() const {
    using Parameter = ToolSchema::Parameter;
    static const Json::Value descriptor =
        ToolDescriptor::of(toolName, controlAppDescription,
                           ToolSchema()
                               .required("identity", AppDriving::identityParameter())
                               .optional("window", Parameter::string(controlAppWindowDescription))
                               .optional("timeout", Parameter::number(controlAppTimeoutDescription))
                               .optional("maxLines", Parameter::number(maxLinesDescription))
                               .optional("maxChars", Parameter::number(maxCharsDescription)));
    return descriptor;
}

std::string ControlAppTool::callGranted(const Json::Value& arguments) const {
    registry().evictDeadApps();
    const std::optional<std::string> identity = AppDriving::identity(arguments);
    if (!identity) {
        return AppDriving::missingIdentity().text();
    }
    const Reading reading{
        AppDriving::nonEmptyText(arguments, "window"),
        ToolTimeout::seconds(ToolArguments::doubleValue(arguments, "timeout"),
                             controlAppDefaultTimeoutSeconds, controlAppReserveSeconds),
        clamped(ToolArguments::doubleValue(arguments, "maxLines"), defaultMaxLines, 1, 20000),
        clamped(ToolArguments::doubleValue(arguments, "maxChars"), defaultMaxChars, 200, 500000),
    };
    const AppResolver::Resolution resolution =
        AppResolver::resolve(*identity, false, RunningApps::current(platform_), platform_);
    if (const auto* match = std::get_if<AppResolver::AppMatch>(&resolution)) {
        return JSONText::from(drive(*match, reading));
    }
    if (const auto* several = std::get_if<AppResolver::Ambiguous>(&resolution)) {
        return AppDriving::ambiguous(*several, true).text();
    }
    return JSONText::from(launch(*identity, reading));
}

Json::Value ControlAppTool::drive(const AppResolver::AppMatch& match, const Reading& reading) const {
    if (reading.window) {
        const AppResolver::WindowSearch search =
            AppResolver::findWindow(platform_, match.pid, *reading.window);
        if (search.presence != AppResolver::WindowPresence::present) {
            return windowNotFound(match.name, *reading.window,
                                  search.presence == AppResolver::WindowPresence::unanswered)
                .with("availableWindows", search.titles)
                .object();
        }
    }
    const std::optional<ControlNode> tree =
        AppDriving::walkAndStore(registry(), platform_, match.pid, reading.timeout, reading.window, true);
    if (!tree) {
        return AppDriving::appUnreachable(match.pid, match.name).object();
    }
    Json::Value result = AppDriving::treeAnswer(*tree, match.pid, match.bundleId, match.name,
                                                reading.maxLines, reading.maxChars);
    result["matchedBy"] = AppResolver::rawValue(match.matchedBy);
    if (match.matchedBy == AppResolver::MatchedBy::windowTitle) {
        result["notes"] = Json::Value{AppResolver::windowTitleMatchWarning(match.name)};
    }
    return result;
}

Json::Value ControlAppTool::launch(const std::string& identity, const Reading& reading) const {
    Json::Value timing = Json::Value::object();
    const Platform::Deadline deadline(*platform_.clock, launchSeconds);
    const std::optional<std::int32_t> pid =
        AppLauncher::launchAndAwait(platform_, identity, deadline, timing);
    const auto app = pid ? platform_.workspace->applicationForPid(*pid) : std::nullopt;
    if (app) {
        const Platform::Stopwatch walkTime(*platform_.clock);
        const std::optional<ControlNode> tree =
            AppDriving::walkAndStore(registry(), platform_, *pid, reading.timeout, reading.window, false);
        Json::Value result =
            AppDriving::treeAnswer(*tree, *pid, app->bundleId.value_or(""),
                                   app->localizedName.value_or(identity), reading.maxLines, reading.maxChars);
        result["launched"] = true;
        timing["walkMs"] = walkTime.elapsedMs();
        result["_timing"] = std::move(timing);
        return result;
    }
    // A failed launch falls back to the running apps' window titles; where one did not answer, the
    // identity may be that window's title.
    const AppResolver::Resolution byTitle =
        AppResolver::resolve(identity, true, RunningApps::current(platform_), platform_);
    if (const auto* match = std::get_if<AppResolver::AppMatch>(&byTitle)) {
        return drive(*match, reading);
    }
    const auto* none = std::get_if<AppResolver::NoMatch>(&byTitle);
    const bool titlesUnread = none != nullptr && none->unanswered;
    return noMatch(std::move(timing),
                   titlesUnread ? launchFailedTitlesUnreadAdvice(identity) : launchFailedAdvice(identity));
}

} // namespace kestrio
