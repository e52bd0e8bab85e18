/*
 * Builds the list of app-control tools the server offers. descriptors() assembles one JSON
 * descriptor per tool, each with a name, its description text and a ToolSchema of required and
 * optional parameters. factories() maps each tool name to a function that constructs the matching
 * tool class from the shared context and its descriptor. all() walks the descriptors in order and
 * looks up each one's factory by the descriptor's "name", so the tool list follows descriptor
 * order and every descriptor name needs a factory entry.
 */
#include "AXKit/ToolKit/ControlAppTools.h"

#include "AXKit/ToolKit/ActedResponse.h"
#include "AXKit/Tools/AppTool.h"
#include "AXKit/Tools/ChangeTextTool.h"
#include "AXKit/Tools/ChangeValueTool.h"
#include "AXKit/Tools/ClickRefTool.h"
#include "AXKit/Tools/ControlActionTool.h"
#include "AXKit/Tools/ControlAppTool.h"
#include "AXKit/Tools/ExpandTool.h"
#include "AXKit/Tools/LaunchAppTool.h"
#include "AXKit/Tools/PressByNameTool.h"
#include "AXKit/Tools/RefreshTool.h"
#include "AXKit/Tools/TypeTool.h"
#include "KestrioMCPCore/ToolKit/ToolDescriptor.h"

#include <map>
#include <memory>

namespace kestrio::ControlAppTools {

namespace {

using Parameter = ToolSchema::Parameter;

// Shared by the app and control_app schemas as the text of their required identity parameter, so
// both tools present one matching rule. launch_app does not use it and names its parameter "app"
// instead.
constexpr const char* identityDescription =
    "Exact pid, or a case-insensitive substring of the bundle id or app name (same matching as "
    "list_app_windows appMatch), or a window-title substring. Exact matches win; several matches return "
    "`ambiguous` with candidates.";

// Description of the app tool itself. Besides the required identity, its parameters are window,
// activate and timeout, all optional.
constexpr const char* appDescription =
    "Curated, name-first snapshot of an app: header (name/pid/bundle id), window titles, non-standard menus "
    "+ items, and the ACTIVE window's controls grouped by kind — Buttons / Text fields (with values) / Other "
    "/ Text — with [+N unnamed]/[+N more] elision so nothing is silently hidden. The compact alternative to "
    "control_app's full tree; collections are already bounded to visible rows. Resolves `identity` (exact "
    "pid, a case-insensitive substring of the bundle id or app name — the same matching `list_app_windows` "
    "uses — or a window title) and brings the app to the front unless `activate:false`. Also returns "
    "`guidance`: the verbs that take a ref, any container whose content is not loaded yet (a "
    "device/simulator "
    "screen announces nothing, so it is named explicitly with the expand call that loads it), and concrete "
    "next calls written against this app's own refs. Requires Accessibility.";
// Window text for app only. control_app passes controlAppWindowDescription for its own window
// parameter, so the two tools can describe different title matching.
constexpr const char* appWindowDescription =
    "Optional window title to treat as the active window (else main/focused/first). Exact title first, else "
    "a CASE-SENSITIVE substring; if several windows fit, the first is used and the response says so.";
// Only app and launch_app offer activate, each with its own text; control_app's schema has no
// activate parameter.
constexpr const char* appActivateDescription =
    "Bring the app to the front + focus (default true). Set false to read without stealing focus.";
// descriptors() passes no default value into any schema; the numbers quoted in these strings are
// text only.
constexpr const char* appTimeoutDescription = "Seconds to read the tree (default 10).";

// Description of control_app, whose schema is the only one with maxLines and maxChars.
constexpr const char* controlAppDescription =
    "Resolve an app by exact pid, a case-insensitive substring of its bundle id or app name (the same "
    "matching `list_app_windows` uses), or a window title, and return a compact, ref-bearing UI hierarchy to "
    "drive (with action/change_text/change_value/expand/refresh). If no running app matches, it will try to "
    "LAUNCH the identity (as a bundle id, app name, or .app path) and then drive it (response includes "
    "launched:true). When a container is still holding content back — a device/simulator screen, or children "
    "not yet loaded — a `guidance` block names it with the expand call that loads it. Requires "
    "Accessibility.";
constexpr const char* controlAppWindowDescription =
    "Optional window title to scope to one window — EXACT and case-sensitive here (unlike `app`, which also "
    "accepts a substring). A miss returns window_not_found with the available titles.";
// control_app's timeout text. app, launch_app, press, expand and refresh each carry their own
// timeout string rather than sharing one.
constexpr const char* controlAppTimeoutDescription =
    "Seconds to spend loading the tree (default 10). Unreached nodes show as [N hidden].";
// Both caps are declared as number parameters, not integer ones, unlike press's pid and click's
// count.
constexpr const char* maxLinesDescription =
    "Max hierarchy lines to return (default 1200, max 20000). Any cut is "
    "reported inline. Prefer scoping with `window` over raising this.";
constexpr const char* maxCharsDescription =
    "Max hierarchy characters to return (default 40000, max 500000). This is the cap that usually bites: one "
    "node can carry a huge value (a terminal's scrollback), so a small tree can still exceed what the client "
    "accepts.";

// Description of launch_app, the only tool here whose required parameter is named app.
constexpr const char* launchAppDescription =
    "Launch an app and return the same ref-bearing hierarchy as control_app — ready to drive. `app` is a "
    ".app "
    "filesystem path (e.g. /Applications/Safari.app) or a bundle id (e.g. com.apple.Safari); whichever you "
    "pass, it's launched if not running (or reused if it is, launched:false), then walked once its first "
    "window appears. Use this when control_app returned no_match because the app isn't running. Requires "
    "Accessibility.";
constexpr const char* launchAppAppDescription =
    "A .app filesystem path (contains a slash, e.g. /Applications/Safari.app or ~/Applications/MyApp.app) OR "
    "a bundle id (e.g. com.apple.Safari), the latter resolved via Launch Services.";
constexpr const char* launchAppActivateDescription = "Bring the app to the front (default true).";
constexpr const char* launchAppTimeoutDescription =
    "Seconds to wait for the app to launch and show its first window (default 15).";

// Description of the action tool. It takes a ref and an action name and, like the other acting
// tools, an optional refresh scope from ActedResponse.
constexpr const char* actionDescription =
    "Perform an action on a ref (press, menu, inc, dec, disclose, collapse, or a custom-action label), wait "
    "for "
    "the UI to settle, and return the updated hierarchy one level up. Requires Accessibility.";
constexpr const char* actionActionDescription =
    "Short verb, full AX name, or the displayed custom-action label.";

// Description of press, the one acting tool that takes an integer pid and a name instead of a ref.
// It has no refresh parameter.
constexpr const char* pressDescription =
    "Press a control by its visible NAME (a high-level shortcut for find_elements + action(press)). It finds "
    "the ENABLED, pressable element whose label matches `name` and presses it, then settles the UI. Exact "
    "label wins, then case-insensitive, then substring; when several equally-good enabled matches remain it "
    "returns them as `candidates` to disambiguate instead of guessing. `pid` comes from control_app. "
    "Requires "
    "Accessibility.";
constexpr const char* pressNameDescription = "The visible label of the control to press, e.g. \"Sign in\".";
constexpr const char* pressRoleDescription =
    "Optional role to constrain the search (humanized like `button`/`link` or raw `AXButton`).";
constexpr const char* pressTimeoutDescription = "Seconds to spend searching for the control (default 5).";

// change_text and change_value have the same shape: a required ref and value plus the refresh
// scope. change_text's value is a string parameter and change_value's is a number.
constexpr const char* changeTextDescription =
    "Set a text element's value (semantic, no keystrokes), settle, and "
    "return the updated hierarchy one level up. Requires Accessibility.";
constexpr const char* changeValueDescription =
    "Set a numeric control's value (slider/scrollbar/stepper), range-enforced; settle and return the updated "
    "hierarchy one level up. Requires Accessibility.";

// Description of click; its optional count is declared as an integer parameter with
// clickCountDescription.
constexpr const char* clickDescription =
    "Real click on an element: brings its app frontmost, then clicks its activation point. Use it when "
    "`action \"press\"` (semantic AXPress) misbehaves (e.g. Catalyst list cells that multi-select) or for "
    "click-only/visual targets; conversely if a click does nothing (off-screen/occluded), fall back to "
    "action "
    "\"press\". count=2 double-clicks (e.g. open a row in its own window). Settles and returns the updated "
    "hierarchy. Requires Accessibility.";
constexpr const char* clickCountDescription = "1=single (default), 2=double, 3=triple.";

// Description of type, whose text is required and ref optional. Its via parameter is a string
// limited by oneOf to keys or paste, so the other path names this text mentions can only appear in
// responses and cannot be requested.
constexpr const char* typeDescription =
    "Enter text into a field. With `ref` it first tries a direct Accessibility insert (replaces the "
    "selection "
    "/ inserts at the caret — no click, no clipboard); if the element does not support that, it clicks the "
    "field to focus it (so don't point it at buttons — a click would press them) and types keystrokes, "
    "falling back to clipboard paste if the keystrokes don't register (AppKit text views). The response's "
    "`via` says which path ran: \"ax\" (Accessibility insert), \"keys\" (synthetic keystrokes), \"paste\" "
    "(clipboard ⌘V), or \"paste_retry\" (the keystrokes read as a no-op, so the clipboard ⌘V fallback "
    "fired); "
    "`focused` reports whether the element held focus on the keystroke path. Without `ref`: types into "
    "whatever is currently focused. via=paste forces the clipboard path. Requires Accessibility.";
constexpr const char* typeRefDescription = "Optional: the field to focus first (recommended).";

// expand and refresh take only a required ref and an optional timeout, with no refresh scope, and
// their timeout strings differ.
constexpr const char* expandDescription =
    "Load only the not-yet-loaded ([N hidden]) descendants under a ref, reusing already-loaded nodes, until "
    "done or the timeout. Returns the updated subtree. Requires Accessibility.";
constexpr const char* expandTimeoutDescription = "Seconds (default 5).";
constexpr const char* refreshToolDescription =
    "Discard and re-read the whole subtree under a ref (authoritative), until done or the timeout. Returns "
    "the updated subtree. Requires Accessibility.";
constexpr const char* refreshTimeoutDescription = "Seconds (default 7).";

// Eleven descriptors, in the order all() returns the tools. Each name given to ToolDescriptor::of
// must match a toolName key in factories(), because all() looks the factory up with map::at, which
// throws std::out_of_range on a miss. Parameters with no text, such as ref and value, are built
// with no description argument.
std::vector<Json::Value> descriptors() {
    return {
        ToolDescriptor::of("app", appDescription,
                           ToolSchema()
                               .required("identity", Parameter::string(identityDescription))
                               .optional("window", Parameter::string(appWindowDescription))
                               .optional("activate", Parameter::boolean(appActivateDescription))
                               .optional("timeout", Parameter::number(appTimeoutDescription))),
        ToolDescriptor::of("control_app", controlAppDescription,
                           ToolSchema()
                               .required("identity", Parameter::string(identityDescription))
                               .optional("window", Parameter::string(controlAppWindowDescription))
                               .optional("timeout", Parameter::number(controlAppTimeoutDescription))
                               .optional("maxLines", Parameter::number(maxLinesDescription))
                               .optional("maxChars", Parameter::number(maxCharsDescription))),
        ToolDescriptor::of("launch_app", launchAppDescription,
                           ToolSchema()
                               .required("app", Parameter::string(launchAppAppDescription))
                               .optional("activate", Parameter::boolean(launchAppActivateDescription))
                               .optional("timeout", Parameter::number(launchAppTimeoutDescription))),
        ToolDescriptor::of("action", actionDescription,
                           ToolSchema()
                               .required("ref", Parameter::string())
                               .required("action", Parameter::string(actionActionDescription))
                               .optional("refresh", ActedResponse::refreshScopeParameter())),
        ToolDescriptor::of("press", pressDescription,
                           ToolSchema()
                               .required("pid", Parameter::integer())
                               .required("name", Parameter::string(pressNameDescription))
                               .optional("role", Parameter::string(pressRoleDescription))
                               .optional("timeout", Parameter::number(pressTimeoutDescription))),
        ToolDescriptor::of("change_text", changeTextDescription,
                           ToolSchema()
                               .required("ref", Parameter::string())
                               .required("value", Parameter::string())
                               .optional("refresh", ActedResponse::refreshScopeParameter())),
        ToolDescriptor::of("change_value", changeValueDescription,
                           ToolSchema()
                               .required("ref", Parameter::string())
                               .required("value", Parameter::number())
                               .optional("refresh", ActedResponse::refreshScopeParameter())),
        ToolDescriptor::of("click", clickDescription,
                           ToolSchema()
                               .required("ref", Parameter::string())
                               .optional("count", Parameter::integer(clickCountDescription))
                               .optional("refresh", ActedResponse::refreshScopeParameter())),
        ToolDescriptor::of("type", typeDescription,
                           ToolSchema()
                               .required("text", Parameter::string())
                               .optional("ref", Parameter::string(typeRefDescription))
                               .optional("via", Parameter::string().oneOf({"keys", "paste"}))
                               .optional("refresh", ActedResponse::refreshScopeParameter())),
        ToolDescriptor::of("expand", expandDescription,
                           ToolSchema()
                               .required("ref", Parameter::string())
                               .optional("timeout", Parameter::number(expandTimeoutDescription))),
        ToolDescriptor::of("refresh", refreshToolDescription,
                           ToolSchema()
                               .required("ref", Parameter::string())
                               .optional("timeout", Parameter::number(refreshTimeoutDescription))),
    };
}

using Factory = ToolPtr (*)(const AXToolContext& context, const Json::Value& descriptor);

// One instantiation per tool class gives a plain function pointer for the Factory map. Each call
// constructs a new tool from the context and its descriptor and returns it through make_shared.
template <typename BuiltTool> ToolPtr make(const AXToolContext& context, const Json::Value& descriptor) {
    return std::make_shared<BuiltTool>(context, descriptor);
}

// Every tool of the list, by name.
const std::map<std::string, Factory, std::less<>>& factories() {
    // A function-local static, so it is built once on first use, and C++ makes that initialization
    // thread-safe. Its eleven entries pair with the eleven descriptors, and order here does not
    // matter because lookup is by name.
    static const std::map<std::string, Factory, std::less<>> built = {
        {AppTool::toolName, make<AppTool>},
        {ControlAppTool::toolName, make<ControlAppTool>},
        {LaunchAppTool::toolName, make<LaunchAppTool>},
        {ControlActionTool::toolName, make<ControlActionTool>},
        {ChangeTextTool::toolName, make<ChangeTextTool>},
        {ChangeValueTool::toolName, make<ChangeValueTool>},
        {ExpandTool::toolName, make<ExpandTool>},
        {RefreshTool::toolName, make<RefreshTool>},
        {PressByNameTool::toolName, make<PressByNameTool>},
        {ClickRefTool::toolName, make<ClickRefTool>},
        {TypeTool::toolName, make<TypeTool>},
    };
    return built;
}

} // namespace

// Every call builds fresh tool objects for the given context, while the descriptors are built once
// and shared across calls. The same context reaches every tool.
ToolList all(const AXToolContext& context) {
    // Built once: the descriptors never change.
    static const std::vector<Json::Value> fixed = descriptors();
    ToolList tools;
    // One tool per descriptor, so the reservation is exact.
    tools.reserve(fixed.size());
    for (const Json::Value& descriptor : fixed) {
        // The descriptor's "name" field selects the factory, and that same descriptor object is
        // then passed to the tool it builds.
        tools.push_back(factories().at(descriptor.value("name", std::string()))(context, descriptor));
    }
    return tools;
}

} // namespace kestrio::ControlAppTools
