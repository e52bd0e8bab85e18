#include "AXKit/Tools/ControlAppTool.h"

#include "AXKit/ToolKit/AppDriving.h"
#include "AXKit/ToolKit/AppLauncher.h"
#include "KestrioMCPCore/Apps/RunningApps.h"
#include "KestrioMCPCore/ToolKit/JSONText.h"
#include "KestrioMCPCore/ToolKit/ToolArguments.h"
#include "KestrioMCPCore/ToolKit/ToolTimeout.h"

#include <algorithm>
#include <cmath>

namespace kestrio {

namespace {

constexpr double defaultTimeoutSeconds = 10;
constexpr double reserveSeconds = 15;
constexpr double defaultMaxLines = 1200;
constexpr double defaultMaxChars = 40000;

// The number truncated toward zero and clamped into the range; any size of number fits.
std::int64_t clamped(std::optional<double> value, double fallback, double low, double high) {
    return static_cast<std::int64_t>(std::clamp(std::trunc(value.value_or(fallback)), low, high));
}

std::string noMatchAdvice(const std::string& identity) {
    return "No running app matched, and launching \"" + identity +
           "\" failed — check the app name, bundle id, or path.";
}

} // namespace

struct ControlAppTool::Reading {
    std::optional<std::string> window;
    double timeout = defaultTimeoutSeconds;
    std::int64_t maxLines = 0;
    std::int64_t maxChars = 0;
};

ControlAppTool::ControlAppTool(const AXToolContext& context, Json::Value descriptor)
    : AccessibilityTool(context, AccessibilityGate::Family::controlAppTools),
      platform_(context.tools.platform), descriptor_(std::move(descriptor)) {}

std::string ControlAppTool::callGranted(const Json::Value& arguments) const {
    registry().evictDeadApps();
    const std::optional<std::string> identity = AppDriving::identity(arguments);
    if (!identity) {
        return JSONText::from(AppDriving::missingIdentity());
    }
    const Reading reading{
        AppDriving::nonEmptyText(arguments, "window"),
        ToolTimeout::seconds(ToolArguments::doubleValue(arguments, "timeout"), defaultTimeoutSeconds,
                             reserveSeconds),
        clamped(ToolArguments::doubleValue(arguments, "maxLines"), defaultMaxLines, 1, 20000),
        clamped(ToolArguments::doubleValue(arguments, "maxChars"), defaultMaxChars, 200, 500000),
    };
    const AppResolver::Resolution resolution =
        AppResolver::resolve(*identity, false, RunningApps::current(platform_), platform_);
    if (const auto* match = std::get_if<AppResolver::AppMatch>(&resolution)) {
        return JSONText::from(drive(*match, reading));
    }
    if (const auto* several = std::get_if<AppResolver::Ambiguous>(&resolution)) {
        return JSONText::from(AppDriving::ambiguous(*several, true));
    }
    return JSONText::from(launch(*identity, reading));
}

Json::Value ControlAppTool::drive(const AppResolver::AppMatch& match, const Reading& reading) const {
    if (reading.window && !AppResolver::hasWindow(*platform_.accessibility, match.pid, *reading.window)) {
        return {{"success", false},
                {"error", "window_not_found"},
                {"message",
                 "No window of " + match.name + " has the exact (case-sensitive) title '" + *reading.window +
                     "'. Pass one of `availableWindows` verbatim, or omit `window` for the whole app."},
                {"requestedWindow", *reading.window},
                {"availableWindows", AppResolver::windowTitles(*platform_.accessibility, match.pid)}};
    }
    const std::optional<ControlNode> tree =
        AppDriving::walkAndStore(registry(), platform_, match.pid, reading.timeout, reading.window, true);
    if (!tree) {
        return AppDriving::appUnreachable(match.pid, match.name);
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
    const AppResolver::Resolution again =
        AppResolver::resolve(identity, true, RunningApps::current(platform_), platform_);
    if (const auto* match = std::get_if<AppResolver::AppMatch>(&again)) {
        return drive(*match, reading);
    }
    return {{"success", false},
            {"error", "no_match"},
            {"_timing", std::move(timing)},
            {"howToFix", noMatchAdvice(identity)}};
}

} // namespace kestrio
