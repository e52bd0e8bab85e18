#include "AXKit/Tools/AppTool.h"

#include "AXKit/AppResolver.h"
#include "AXKit/ToolKit/AppDriving.h"
#include "KestrioMCPCore/Apps/RunningApps.h"
#include "KestrioMCPCore/Guidance/AppProjection.h"
#include "KestrioMCPCore/Guidance/AppRenderer.h"
#include "KestrioMCPCore/Guidance/Guidance.h"
#include "KestrioMCPCore/ToolKit/JSONText.h"
#include "KestrioMCPCore/ToolKit/ToolArguments.h"
#include "KestrioMCPCore/ToolKit/ToolDescriptor.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"
#include "KestrioMCPCore/ToolKit/ToolTimeout.h"

namespace kestrio {

namespace {

constexpr const char* appDescription =
    "Curated, name-first snapshot of an app: header (name/pid/bundle id), window titles, "
    "non-standard menus + items, and the ACTIVE window's controls grouped by kind — "
    "Buttons / Text fields (with values) / Other / Text — "
    "with [+N unnamed]/[+N more] elision so nothing is silently hidden. "
    "The compact alternative to control_app's full tree; "
    "collections are already bounded to visible rows. "
    "Resolves `identity` (exact pid, a case-insensitive substring of the bundle id or app name — "
    "the same matching `list_app_windows` uses — "
    "or a window title) and brings the app to the front unless `activate:false`. "
    "Also returns `guidance`: the verbs that take a ref, any container whose content is not loaded yet "
    "(a device/simulator screen announces nothing, "
    "so it is named explicitly with the expand call that loads it), "
    "and concrete next calls written against this app's own refs. "
    "Requires Accessibility.";
constexpr const char* appWindowDescription =
    "Optional window title to treat as the active window (else main/focused/first). "
    "Exact title first, else a CASE-SENSITIVE substring; if several windows fit, "
    "the first is used and the response says so.";
constexpr const char* appActivateDescription =
    "Bring the app to the front + focus (default true). Set false to read without stealing focus.";
constexpr const char* appTimeoutDescription = "Seconds to read the tree (default 10).";

constexpr double appDefaultTimeoutSeconds = 10;
constexpr double appReserveSeconds = 2;
constexpr const char* appNoMatchAdvice =
    "Launch it first with launch_app, or pass a running app's name/bundle id/pid.";

// An identity that fits no app's name or bundle id when not every window title could be read
// (AppResolver::NoMatch::unanswered): it may be a silent window's title.
std::string titlesUnreadAdvice(const std::string& identity) {
    return "No running app's name or bundle id matched, and not every app's windows answered, so whether a "
           "window title contains \"" +
           identity + "\" is unknown. Retry in a moment.";
}

// The note for a window argument that fits several windows.
std::string severalWindowsNote(const std::string& window, std::int64_t count,
                               const std::optional<AppSummary::Window>& active) {
    const std::string using_ = active ? "\"" + active->title + "\"" : "the first";
    return "window \"" + window + "\" fits " + std::to_string(count) + " windows; using " + using_ +
           ". Pass a longer title to choose a different one.";
}

} // namespace

AppTool::AppTool(const AXToolContext& context)
    : AccessibilityTool(context, AccessibilityGate::Family::controlAppTools),
      platform_(context.tools.platform) {}

Json::Value AppTool::descriptor() const {
    using Parameter = ToolSchema::Parameter;
    static const Json::Value descriptor =
        ToolDescriptor::of(toolName, appDescription,
                           ToolSchema()
                               .required("identity", AppDriving::identityParameter())
                               .optional("window", Parameter::string(appWindowDescription))
                               .optional("activate", Parameter::boolean(appActivateDescription))
                               .optional("timeout", Parameter::number(appTimeoutDescription)));
    return descriptor;
}

std::string AppTool::callGranted(const Json::Value& arguments) const {
    const std::optional<std::string> identity = AppDriving::identity(arguments);
    if (!identity) {
        return AppDriving::missingIdentity().text();
    }
    const std::optional<std::string> window = AppDriving::nonEmptyText(arguments, "window");
    const bool activates = AppDriving::activates(arguments);
    const double timeout = ToolTimeout::seconds(ToolArguments::doubleValue(arguments, "timeout"),
                                                appDefaultTimeoutSeconds, appReserveSeconds);

    AppResolver::Resolution resolution =
        AppResolver::resolve(*identity, false, RunningApps::current(platform_), platform_);
    if (std::holds_alternative<AppResolver::NoMatch>(resolution)) {
        resolution = AppResolver::resolve(*identity, true, RunningApps::current(platform_), platform_);
    }
    if (const auto* several = std::get_if<AppResolver::Ambiguous>(&resolution)) {
        return AppDriving::ambiguous(*several, false).text();
    }
    if (const auto* none = std::get_if<AppResolver::NoMatch>(&resolution)) {
        return ToolError("no_match", ToolError::Flag::success)
            .with("identity", *identity)
            .howToFix(none->unanswered ? titlesUnreadAdvice(*identity) : appNoMatchAdvice)
            .text();
    }
    const auto* match = std::get_if<AppResolver::AppMatch>(&resolution);

    if (activates && platform_.appActivation) {
        if (const auto app = platform_.workspace->applicationForPid(match->pid)) {
            platform_.appActivation->activate(*app);
        }
    }
    const std::optional<ControlNode> tree =
        AppDriving::walkAndStore(registry(), platform_, match->pid, timeout, std::nullopt, true);
    if (!tree) {
        return AppDriving::appUnreachable(match->pid, match->name).text();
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
