/*
 * Exercises the full tool set a connection gets through AXToolFixture: the order of tool names,
 * and the accessibility gate that every tool but kill answers when trust is off. It also covers
 * each descriptor's schema, the per-connection reference registry, and how long calls take against
 * elements that never answer. Finally, it checks the wording that tells an unanswered search apart
 * from an absent or ended app. Each case builds a fresh fixture and scene. Silence is made with
 * setLatency on a node or stopAnswering on a whole app, and an ended app with endProcess.
 */
#include "KestrioMCPCore/ToolKit/ToolSchema.h"
#include "Platform/Simulated/DemoAppTrees.h"
#include "Support/AXToolFixture.h"
#include "Support/RegistryFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace kestrio {
namespace {

using TestSupport::AXToolFixture;

// Element-level tools in the order the tool list must report them; the first test appends kill and
// then controlAppTools after these.
const std::vector<std::string> elementTools = {
    "find_elements", "element_detail", "focused_element", "element_at", "set_value",  "focus_keyboard",
    "reveal",        "wait_for",       "window",          "menu_pick",  "get_changes"};
const std::vector<std::string> controlAppTools = {"app",   "control_app", "launch_app",   "action",
                                                  "press", "change_text", "change_value", "click",
                                                  "type",  "expand",      "refresh"};

// The adjacent raw literals join into one compact JSON object.
const std::string elementGate =
    R"({"error":"accessibility_not_granted","howToFix":"Grant Accessibility to the host in System Settings )"
    R"(‣ Privacy & Security ‣ Accessibility","deepLink":"x-apple.systempreferences:)"
    R"(com.apple.preference.security?Privacy_Accessibility"})";
// substr(1) drops the opening brace, so the app-level gate is the same object with success:false
// put first: {"success":false,"error":"accessibility_not_granted",...}.
const std::string controlAppGate = R"({"success":false,)" + elementGate.substr(1);

// The order is fixed: the eleven element tools, then kill, then the eleven app-level tools.
TEST(AXTools, TheElementToolsThenKillThenTheAppLevelToolsInOneList) {
    const AXToolFixture fixture;
    std::vector<std::string> names;
    for (const ToolPtr& tool : fixture.tools()) {
        names.push_back(tool->name());
    }
    std::vector<std::string> expected = elementTools;
    expected.push_back("kill");
    expected.insert(expected.end(), controlAppTools.begin(), controlAppTools.end());
    EXPECT_EQ(names, expected);
}

TEST(AXTools, WithoutTheGrantEveryToolButKillAnswersTheGateWhateverItIsGiven) {
    const AXToolFixture fixture;
    const auto app = fixture.launch("Editor");
    const std::string window = fixture.ref(app.window.id());
    // Trust is withdrawn only after the app is launched and its window referenced, so the
    // arguments below can name real targets.
    fixture.ax().setTrusted(false);
    // Three argument sets: empty, fully valid and wrongly typed. Each one gets the gate, so the
    // trust check comes before any argument check; an empty object to find_elements would
    // otherwise give missing_pid.
    const Json::Value argumentSets[] = {
        Json::Value::object(),
        {{"pid", app.pid}, {"ref", window}, {"mode", "idle"}, {"path", {"File"}}, {"x", 1}, {"y", 1}},
        {{"pid", "bogus"}, {"ref", 7}},
    };
    for (const Json::Value& arguments : argumentSets) {
        for (const std::string& name : elementTools) {
            EXPECT_EQ(fixture.text(name, arguments), elementGate) << name;
        }
        for (const std::string& name : controlAppTools) {
            EXPECT_EQ(fixture.text(name, arguments), controlAppGate) << name;
        }
    }
    // Nothing was read or changed: not even the window the arguments name.
    EXPECT_EQ(fixture.desktop().windows().front().frame.origin, (Platform::Point{100, 100}));
    // kill is not gated: with trust off it still checks its arguments and reports the missing
    // identity.
    EXPECT_EQ(fixture.call("kill", Json::Value::object()),
              (Json::Value{{"success", false}, {"error", "missing_identity"}}));
}

// For each tool, the schema's declared property names must equal the listed set, and required must
// match the listed order exactly. A tool with nothing required, such as focused_element, has no
// required key at all rather than an empty array.
TEST(AXTools, DescriptorsDeclareTheirArgumentsAndWhichAreRequired) {
    struct Case {
        std::string name;
        std::set<std::string> properties;
        std::vector<std::string> required;
    };
    const Case cases[] = {
        {"find_elements", {"pid", "query", "role", "identifier", "actionable", "limit", "timeout"}, {"pid"}},
        {"element_detail", {"ref", "maxValueLength"}, {"ref"}},
        {"focused_element", {}, {}},
        {"element_at", {"x", "y"}, {"x", "y"}},
        {"set_value", {"ref", "value", "observe"}, {"ref", "value"}},
        {"focus_keyboard", {"ref", "observe"}, {"ref"}},
        {"reveal", {"ref", "observe"}, {"ref"}},
        {"wait_for", {"pid", "mode", "role", "titleContains", "timeoutMs", "idleMs"}, {"pid", "mode"}},
        {"window", {"ref", "action", "x", "y", "w", "h", "observe"}, {"ref", "action"}},
        {"menu_pick", {"pid", "path", "observe"}, {"pid", "path"}},
        {"get_changes", {"pid", "depth"}, {"pid"}},
        {"kill", {"identity", "signal"}, {"identity"}},
        {"app", {"identity", "window", "activate", "timeout"}, {"identity"}},
        {"control_app", {"identity", "window", "timeout", "maxLines", "maxChars"}, {"identity"}},
        {"launch_app", {"app", "activate", "timeout"}, {"app"}},
        {"action", {"ref", "action", "refresh"}, {"ref", "action"}},
        {"press", {"pid", "name", "role", "timeout"}, {"pid", "name"}},
        {"change_text", {"ref", "value", "refresh"}, {"ref", "value"}},
        {"change_value", {"ref", "value", "refresh"}, {"ref", "value"}},
        {"click", {"ref", "count", "refresh"}, {"ref"}},
        {"type", {"text", "ref", "via", "refresh"}, {"text"}},
        {"expand", {"ref", "timeout"}, {"ref"}},
        {"refresh", {"ref", "timeout"}, {"ref"}},
    };
    const AXToolFixture fixture;
    for (const Case& c : cases) {
        const Json::Value descriptor = fixture.tool(c.name).descriptor();
        EXPECT_EQ(descriptor["name"], c.name);
        // Every description ends with a note on Accessibility; kill alone says it is not needed,
        // matching the gate test above.
        EXPECT_TRUE(descriptor["description"].get<std::string>().ends_with(
            c.name == "kill" ? "No Accessibility required." : "Requires Accessibility."))
            << c.name;
        const Json::Value& schema = descriptor["inputSchema"];
        EXPECT_EQ(schema["type"], "object");
        EXPECT_EQ(ToolSchema::declaredNames(schema), c.properties) << c.name;
        EXPECT_EQ(schema.contains("required"), !c.required.empty()) << c.name;
        if (!c.required.empty()) {
            EXPECT_EQ(schema["required"], Json::Value(c.required)) << c.name;
        }
    }
    // The five element tools that act share one observe schema, word for word.
    const Json::Value observe = {
        {"type", "string"},
        {"enum", {"none", "settle"}},
        {"description", "settle = act then return the post-action UI diff (§6). Default none."}};
    for (const char* name : {"set_value", "focus_keyboard", "reveal", "window", "menu_pick"}) {
        EXPECT_EQ(fixture.tool(name).descriptor()["inputSchema"]["properties"]["observe"], observe) << name;
    }
    EXPECT_EQ(fixture.tool("menu_pick").descriptor()["description"],
              "Drive an app's menu bar by title path, e.g. [\"File\",\"Export…\",\"PDF…\"]. Requires "
              "Accessibility.");
    // path is declared as an array of strings, the form the menu_pick rows in the argument tests
    // accept.
    EXPECT_EQ(fixture.tool("menu_pick").descriptor()["inputSchema"]["properties"]["path"],
              (Json::Value{{"type", "array"}, {"items", {{"type", "string"}}}}));
    // The app-level acting tools share this refresh schema; expand and refresh are not in the list
    // and declare no such property.
    const Json::Value refresh = {
        {"type", "string"},
        {"enum", {"parent", "window", "none"}},
        {"description", "Post-action refresh scope: parent (default, local context) · window (after a "
                        "navigation/pane swap) · none (just {ok})."}};
    for (const char* name : {"action", "change_text", "change_value", "click", "type"}) {
        EXPECT_EQ(fixture.tool(name).descriptor()["inputSchema"]["properties"]["refresh"], refresh) << name;
    }
}

TEST(AXTools, ConnectionsHaveRegistriesOfTheirOwn) {
    const AXToolFixture fixture;
    const auto app = fixture.launch("Editor");
    const std::string ref = fixture.ref(app.window.id());
    // Another connection on the same platform knows nothing of this one's references.
    const AXToolContext other = AXToolContext::forConnection(fixture.context().tools, nullptr, nullptr);
    EXPECT_NE(other.registry, fixture.context().registry);
    // The fixture's ref is unknown to the new registry while it still resolves in the fixture's
    // own.
    EXPECT_TRUE(other.registry->resolve(ref).isUnknown());
    EXPECT_TRUE(fixture.registry().resolve(ref).isResolved());
}

// What makes the tool look for the "Archive" button, or walk the group that holds it.
Json::Value archiveArguments(std::string_view tool, double timeout, std::int32_t pid,
                             const std::string& group) {
    // wait_for takes its timeout in whole milliseconds, so 0.1 s becomes 100 and 0.5 s becomes
    // 500. find_elements takes seconds. Every other tool, expand and refresh here, walks from the
    // group's ref.
    if (tool == "wait_for") {
        return {{"pid", pid},
                {"mode", "appears"},
                {"titleContains", "archive"},
                {"timeoutMs", static_cast<std::int64_t>(timeout * 1000)}};
    }
    if (tool == "find_elements") {
        return {{"pid", pid}, {"query", "archive"}, {"timeout", timeout}};
    }
    return {{"ref", group}, {"timeout", timeout}};
}

// Each limit is the timeout plus what the reads past it may cost. expand and refresh may run 0.2 s
// over, so 0.1 gives 0.3, and find_elements may run 0.1 s over. wait_for ends within the larger of
// its timeout and 0.2, plus 0.25 s, so 0.1 gives 0.45 and 0.5 gives 0.75.
TEST(AXTools, ACallThatMeetsASilentElementEndsByItsTimeout) {
    // Past its deadline a call still reads what it must, each read waiting the least a read gets
    // (0.1 s): a silent element costs two reads (its batch, then one single read), and a walk from a
    // reference the liveness check before them. A wait searches for 0.2 s at least and pauses 150 ms
    // between polls.
    struct Case {
        const char* tool;
        double timeout;
        double limit;
    };
    const Case cases[] = {
        {"expand", 0.1, 0.3},    {"expand", 0.5, 0.7},        {"refresh", 0.1, 0.3},
        {"refresh", 0.5, 0.7},   {"find_elements", 0.1, 0.2}, {"find_elements", 0.5, 0.6},
        {"wait_for", 0.1, 0.45}, {"wait_for", 0.5, 0.75},
    };
    for (const Case& c : cases) {
        const AXToolFixture fixture;
        const auto app = fixture.launch("Editor");
        Platform::SimulatedNodeBuilder group = app.window.add("AXGroup");
        group.add("AXButton").title("Archive");
        // The group answers nothing while the window and app around it still answer, so the
        // Archive button inside is never read.
        fixture.ax().setLatency(group.id(), 1e6);
        const Json::Value arguments = archiveArguments(c.tool, c.timeout, app.pid, fixture.ref(group.id()));
        // Elapsed time is taken from the fixture's clock, the one passed to the Stopwatch.
        const Platform::Stopwatch stopwatch(fixture.clock());
        const Json::Value answer = fixture.call(c.tool, arguments);
        // The 1e-6 slack absorbs rounding in the summed floating-point times.
        EXPECT_LE(stopwatch.elapsedSeconds(), c.limit + 1e-6)
            << c.tool << " with " << c.timeout << " s: " << answer;
    }
}

// Each tool searches part of an app that does not answer and finds nothing: it keeps its answer's shape
// and code, and says the search met silence rather than that the thing sought is absent.
TEST(AXTools, WhatDidNotAnswerIsNotCalledAbsent) {
    // A latency this large keeps a node silent for the length of any call here.
    constexpr double silent = 1e6;
    // The Notes app with a second window, titled "Untitled", that does not answer; that title is asked for.
    const auto silentUntitled = [](const AXToolFixture& fixture) {
        // Untitled names no running app, so app and control_app go on to search window titles, and
        // the silent window leaves that search unfinished.
        const std::int32_t pid = fixture.launch("Notes").pid;
        fixture.ax().setLatency(fixture.root(pid).add("AXWindow").title("Untitled").id(), silent);
        return Json::Value{{"identity", "Untitled"}};
    };
    const std::string untitledUnknown =
        "No running app's name or bundle id matched, and not every app's windows answered, so whether a "
        "window title contains \"Untitled\" is unknown. Retry in a moment.";
    // The scanned count differs by scene: 3 where one group is silent, 1 where the whole app is.
    const auto pressUnread = [](int scanned) {
        return "No enabled, pressable element's label matched, but part of the tree did not answer (" +
               std::to_string(scanned) +
               " nodes scanned), so the element may merely be unread rather than absent. Retry in a moment, "
               "or inspect with find_elements(query:…).";
    };
    // The Editor app with a File menu holding Close.
    const auto editorWithMenu = [](const AXToolFixture& fixture) {
        // Returns the pid and the Close item's builder, so a case can silence either the whole app
        // or just the item.
        const std::int32_t pid = fixture.launch("Editor").pid;
        const auto menus = Platform::DemoAppTrees::addMenuBar(fixture.root(pid), {"File"});
        return std::pair(pid, Platform::DemoAppTrees::addMenuItem(menus[0], "Close", nullptr));
    };
    struct Case {
        const char* what;
        std::string tool;
        // Builds the scene and answers the call's arguments.
        std::function<Json::Value(const AXToolFixture&)> scene;
        Json::Value expected;
    };
    // control_app also tries to launch Untitled. _timing records that attempt with the -a form and
    // a nonzero status, and howToFix joins both failures.
    const Case cases[] = {
        {"control_app given a silent window's title, which no app is named",
         "control_app",
         silentUntitled,
         {{"success", false},
          {"error", "no_match"},
          {"_timing", {{"error", "open_nonzero"}, {"form", "-a"}, {"openMs", 0}, {"openStatus", 1}}},
          {"howToFix",
           "No running app matched by name or bundle id, launching \"Untitled\" failed, and not "
           "every app's windows answered, so whether a window title contains it is unknown. Retry "
           "in a moment, or check the app name, bundle id, or path."}}},
        {"app given a silent window's title",
         "app",
         silentUntitled,
         {{"success", false},
          {"error", "no_match"},
          {"identity", "Untitled"},
          {"howToFix", untitledUnknown}}},
        {"press where a group did not answer",
         "press",
         [](const AXToolFixture& fixture) {
             const auto app = fixture.launch("Mail");
             Platform::SimulatedNodeBuilder group = app.window.add("AXGroup");
             group.add("AXButton").title("Archive").actions({"AXPress"});
             // Only the group is silent, so the button inside goes unread and press cannot say it
             // is missing.
             fixture.ax().setLatency(group.id(), silent);
             return Json::Value{{"pid", app.pid}, {"name", "Archive"}};
         },
         {{"success", false},
          {"error", "no_enabled_match"},
          {"name", "Archive"},
          {"howToFix", pressUnread(3)}}},
        {"press in an app that does not answer",
         "press",
         [](const AXToolFixture& fixture) {
             const auto app = fixture.launch("Calculator");
             app.window.add("AXButton").title("7").actions({"AXPress"});
             // The whole app stops answering, so only one node is scanned.
             TestSupport::stopAnswering(fixture.ax(), app.pid);
             return Json::Value{{"pid", app.pid}, {"name", "7"}};
         },
         {{"success", false}, {"error", "no_enabled_match"}, {"name", "7"}, {"howToFix", pressUnread(1)}}},
        {"menu_pick in an app that does not answer",
         "menu_pick",
         [&](const AXToolFixture& fixture) {
             // The [&] lambdas capture editorWithMenu by reference; it stays in scope through the
             // loop that calls them.
             const std::int32_t pid = editorWithMenu(fixture).first;
             TestSupport::stopAnswering(fixture.ax(), pid);
             return Json::Value{{"pid", pid}, {"path", {"File", "Close"}}};
         },
         {{"ok", false},
          {"message",
           "the app did not answer for its menu bar, so whether it has one is unknown — retry in a moment"}}},
        {"menu_pick where the menu did not answer",
         "menu_pick",
         [&](const AXToolFixture& fixture) {
             const auto [pid, close] = editorWithMenu(fixture);
             // Only Close is silent: the menu bar and the File menu answer, so the reply names the
             // unread item.
             fixture.ax().setLatency(close.id(), silent);
             return Json::Value{{"pid", pid}, {"path", {"File", "Close"}}};
         },
         {{"ok", false},
          {"message",
           "menu item not read: Close — part of the menu did not answer, so the item may merely be "
           "unread rather than absent; retry in a moment"}}},
    };
    for (const Case& c : cases) {
        const AXToolFixture fixture;
        // The scene is built on this iteration's fixture before the tool runs.
        const Json::Value arguments = c.scene(fixture);
        EXPECT_EQ(fixture.call(c.tool, arguments), c.expected) << c.what;
    }
}

// An app that has quit answers as a silent one does, yet holds nothing left to read: each tool answers
// as it does for what is absent, never that the app did not answer or to retry.
TEST(AXTools, AnAppThatIsGoneIsNotCalledSilent) {
    // An app named Editor, with a File menu holding Close and a window "Untitled".
    const auto editor = [](const AXToolFixture& fixture) {
        // Builds a full Editor, whose menu and window each scene then takes away.
        const std::int32_t pid = fixture.launch("Editor").pid;
        const auto menus = Platform::DemoAppTrees::addMenuBar(fixture.root(pid), {"File"});
        Platform::DemoAppTrees::addMenuItem(menus[0], "Close", nullptr);
        fixture.root(pid).add("AXWindow").title("Untitled");
        return pid;
    };
    struct Scene {
        const char* what;
        // Leaves Editor gone and answers its pid.
        std::function<std::int32_t(const AXToolFixture&)> make;
        // The running apps list it when the call begins.
        bool listed;
    };
    const Scene scenes[] = {
        {"listed under a pid no process holds",
         [](const AXToolFixture& fixture) {
             // A pid confirmed to have no process, so the listing below is all that exists of the
             // app.
             constexpr std::int32_t pid = 31337;
             EXPECT_FALSE(fixture.desktop().process(pid));
             Platform::SimulatedApp listed;
             listed.pid = pid;
             listed.bundleId = "local.test.Editor";
             listed.name = "Editor";
             // The app and a window titled Untitled are listed, but no process stands behind them,
             // so every read finds nothing.
             fixture.desktop().addRunningApp(listed);
             fixture.desktop().addWindow(
                 {.ownerPid = pid, .title = "Untitled", .frame = {{0, 0}, {200, 100}}});
             return pid;
         },
         true},
        {"quitting at the call's first accessibility read",
         [&](const AXToolFixture& fixture) {
             const std::int32_t pid = editor(fixture);
             // scheduleAfter(0) ends the process at the call's first accessibility read. It
             // captures the fixture by reference, and the fixture lives until the end of the loop
             // iteration.
             fixture.ax().scheduleAfter(0, [&fixture, pid](Platform::SimulatedAccessibility&) {
                 fixture.desktop().endProcess(pid);
             });
             return pid;
         },
         true},
        {"killed",
         [&](const AXToolFixture& fixture) {
             const std::int32_t pid = editor(fixture);
             // Ended before the call, so the running apps no longer list Editor when the call
             // begins.
             fixture.desktop().endProcess(pid);
             return pid;
         },
         false},
        // A read of the ended app has seen its own element answer nothing.
        {"killed, then read by get_changes",
         [&](const AXToolFixture& fixture) {
             const std::int32_t pid = editor(fixture);
             fixture.desktop().endProcess(pid);
             fixture.call("get_changes", {{"pid", pid}});
             return pid;
         },
         false},
    };
    struct Case {
        std::string tool;
        std::function<Json::Value(const AXToolFixture&, std::int32_t pid)> arguments;
        Json::Value expected;
        // Only a listed app is read: by a name no app is listed under, control_app launches one.
        bool needsListing = false;
    };
    // find_elements scans one node and reports an ordinary no-match with the absence hint, never
    // the silence wording.
    const Case cases[] = {
        {"find_elements",
         [](const AXToolFixture&, std::int32_t pid) {
             return Json::Value{{"pid", pid}, {"query", "Close"}};
         },
         {{"count", 0},
          {"matches", Json::Value::array()},
          {"diagnostics",
           {{"budgetExhausted", false},
            {"elapsedMs", 0},
            {"hint", "No element matched after scanning the full reachable tree (1 nodes). Check the "
                     "`query`/`role` spelling — `role` accepts the humanized name shown in the tree (e.g. "
                     "`link`) or the raw `AXLink`. Off-screen list/table rows are virtualized out of AX; "
                     "reveal/scroll them into view first."},
            {"scanned", 1},
            {"source", "live"},
            {"truncatedByLimit", false},
            {"unexploredFrontier", 0}}}}},
        {"press",
         [](const AXToolFixture&, std::int32_t pid) {
             return Json::Value{{"pid", pid}, {"name", "Close"}};
         },
         {{"success", false},
          {"error", "no_enabled_match"},
          {"name", "Close"},
          {"howToFix", "No enabled, pressable element's label matched. Inspect with find_elements(query:…), "
                       "or press a ref directly via action(ref,\"press\")."}}},
        {"wait_for",
         [](const AXToolFixture&, std::int32_t pid) {
             // With the app gone, wait_for reports waitedMs 600 for a 500 ms timeout, unsatisfied,
             // with no match.
             return Json::Value{
                 {"pid", pid}, {"mode", "appears"}, {"titleContains", "Close"}, {"timeoutMs", 500}};
         },
         {{"satisfied", false}, {"waitedMs", 600}, {"matchRef", nullptr}}},
        {"menu_pick",
         [](const AXToolFixture&, std::int32_t pid) {
             return Json::Value{{"pid", pid}, {"path", {"File", "Close"}}};
         },
         {{"ok", false}, {"message", "no menu bar"}}},
        {"get_changes",
         [](const AXToolFixture&, std::int32_t pid) {
             return Json::Value{{"pid", pid}};
         },
         {{"added", Json::Value::array()},
          {"changed", Json::Value::array()},
          {"removed", Json::Value::array()},
          {"partial", false}}},
        // The app's own element, as a search that matches the app's name gives it.
        {"element_detail",
         [](const AXToolFixture& fixture, std::int32_t pid) {
             // handle registers the application element under the pid and returns its ref. In
             // every scene, element_detail answers stale_ref for e1 with the plain hint, not a
             // retry.
             return Json::Value{
                 {"ref", fixture.registry().handle(AXElement::application(fixture.ax(), pid), pid)}};
         },
         {{"error", "stale_ref"},
          {"ref", "e1"},
          {"howToFix", "Re-run app/control_app or find_elements to refresh refs."}}},
        {"app",
         [](const AXToolFixture&, std::int32_t) {
             // app reports no_match with the launch hint, never the unknown-window wording of the
             // silent case.
             return Json::Value{{"identity", "Untitled"}};
         },
         {{"success", false},
          {"error", "no_match"},
          {"identity", "Untitled"},
          {"howToFix", "Launch it first with launch_app, or pass a running app's name/bundle id/pid."}}},
        {"control_app",
         [](const AXToolFixture&, std::int32_t) {
             // The launch attempt still fails the same way, but the hint no longer says some
             // windows did not answer.
             return Json::Value{{"identity", "Untitled"}};
         },
         {{"success", false},
          {"error", "no_match"},
          {"_timing", {{"error", "open_nonzero"}, {"form", "-a"}, {"openMs", 0}, {"openStatus", 1}}},
          {"howToFix", "No running app matched, and launching \"Untitled\" failed — check the app name, "
                       "bundle id, or path."}}},
        {"control_app",
         [](const AXToolFixture&, std::int32_t) {
             // Naming Editor and a window, this runs only in the scenes where Editor is listed.
             // The reply still shows no available windows, even where the desktop lists an
             // Untitled window for that pid.
             return Json::Value{{"identity", "Editor"}, {"window", "Untitled"}};
         },
         {{"success", false},
          {"error", "window_not_found"},
          {"message", "No window of Editor has the exact (case-sensitive) title 'Untitled'. Pass one of "
                      "`availableWindows` verbatim, or omit `window` for the whole app."},
          {"requestedWindow", "Untitled"},
          {"availableWindows", Json::Value::array()}},
         true},
    };
    // Every case runs once per scene, each with a fresh fixture, except that cases needing a
    // listing skip the unlisted scenes.
    for (const Case& c : cases) {
        for (const Scene& scene : scenes) {
            if (c.needsListing && !scene.listed) {
                continue;
            }
            const AXToolFixture fixture;
            // scene.make runs as an argument, before the case builds its arguments, so
            // element_detail registers the app element of the pid the scene left behind.
            const Json::Value arguments = c.arguments(fixture, scene.make(fixture));
            EXPECT_EQ(fixture.call(c.tool, arguments), c.expected)
                << c.tool << " " << arguments << ", Editor " << scene.what;
        }
    }
}

} // namespace
} // namespace kestrio
