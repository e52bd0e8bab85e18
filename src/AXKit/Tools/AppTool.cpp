#include "AXKit/Tools/AppTool.h"

#include "AXKit/AppResolver.h"
#include "AXKit/ToolKit/AppDriving.h"
#include "KestrioMCPCore/Apps/RunningApps.h"
#include "KestrioMCPCore/Guidance/AppProjection.h"
#include "KestrioMCPCore/Guidance/AppRenderer.h"
#include "KestrioMCPCore/Guidance/Guidance.h"
#include "KestrioMCPCore/ToolKit/JSONText.h"
#include "KestrioMCPCore/ToolKit/ToolArguments.h"
#include "KestrioMCPCore/ToolKit/ToolTimeout.h"

namespace kestrio {

namespace {

constexpr double defaultTimeoutSeconds = 10;
constexpr double reserveSeconds = 2;
constexpr const char* noMatchAdvice =
    "Launch it first with launch_app, or pass a running app's name/bundle id/pid.";

// The note for a window argument that fits several windows.
std::string severalWindowsNote(const std::string& window, std::int64_t count,
                               const std::optional<AppSummary::Window>& active) {
    const std::string using_ = active ? "\"" + active->title + "\"" : "the first";
    return "window \"" + window + "\" fits " + std::to_string(count) + " windows; using " + using_ +
           ". Pass a longer title to choose a different one.";
}

} // namespace

AppTool::AppTool(const AXToolContext& context, Json::Value descriptor)
    : AccessibilityTool(context, AccessibilityGate::Family::controlAppTools),
      platform_(context.tools.platform), descriptor_(std::move(descriptor)) {}

std::string AppTool::callGranted(const Json::Value& arguments) const {
    const std::optional<std::string> identity = AppDriving::identity(arguments);
    if (!identity) {
        return JSONText::from(AppDriving::missingIdentity());
    }
    const std::optional<std::string> window = AppDriving::nonEmptyText(arguments, "window");
    const bool activates = AppDriving::activates(arguments);
    const double timeout = ToolTimeout::seconds(ToolArguments::doubleValue(arguments, "timeout"),
                                                defaultTimeoutSeconds, reserveSeconds);

    AppResolver::Resolution resolution =
        AppResolver::resolve(*identity, false, RunningApps::current(platform_), platform_);
    if (std::holds_alternative<AppResolver::NoMatch>(resolution)) {
        resolution = AppResolver::resolve(*identity, true, RunningApps::current(platform_), platform_);
    }
    if (const auto* several = std::get_if<AppResolver::Ambiguous>(&resolution)) {
        return JSONText::from(AppDriving::ambiguous(*several, false));
    }
    const auto* match = std::get_if<AppResolver::AppMatch>(&resolution);
    if (match == nullptr) {
        return JSONText::from({{"success", false},
                               {"error", "no_match"},
                               {"identity", *identity},
                               {"howToFix", noMatchAdvice}});
    }

    if (activates && platform_.appActivation) {
        if (const auto app = platform_.workspace->applicationForPid(match->pid)) {
            platform_.appActivation->activate(*app);
        }
    }
    const std::optional<ControlNode> tree =
        AppDriving::walkAndStore(registry(), platform_, match->pid, timeout, std::nullopt, true);
    if (!tree) {
        return JSONText::from(AppDriving::appUnreachable(match->pid, match->name));
    }

    const bool byWindowTitle = match->matchedBy == AppResolver::MatchedBy::windowTitle;
    const std::optional<std::string> preferred = window ? window : byWindowTitle ? identity : std::nullopt;
    const AppSummary summary =
        AppProjection::project(*tree, match->name, match->pid, match->bundleId, preferred);
    Json::Value notes = Json::Value::array();
    if (byWindowTitle) {
        notes.push_back(AppResolver::windowTitleMatchWarning(match->name));
    }
    if (window) {
        const std::int64_t count = AppProjection::windowsMatching(AppProjection::windowNodes(*tree), *window);
        if (count >= 2) {
            notes.push_back(severalWindowsNote(*window, count, summary.activeWindow));
        }
    }
    Json::Value result = {{"success", true},
                          {"pid", match->pid},
                          {"name", match->name},
                          {"bundleId", match->bundleId},
                          {"matchedBy", AppResolver::rawValue(match->matchedBy)},
                          {"summary", AppRenderer::render(summary)},
                          {"guidance", Guidance::forAppSummary(summary, Guidance::pendingContent(*tree))}};
    if (!notes.empty()) {
        result["notes"] = std::move(notes);
    }
    return JSONText::from(result);
}

} // namespace kestrio
