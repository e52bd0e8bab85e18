#include "AXKit/ControlWalker.h"
#include "AXKit/ElementRegistry.h"
#include "HostKit/FullServer.h"
#include "HostKit/InputCallbacks.h"
#include "Platform/Simulated/SimulatedHuman.h"
#include "Platform/Simulated/SimulatedPasteboard.h"
#include "Platform/Simulated/SimulatedServices.h"
#include "Support/DemoApps.h"
#include "Support/DesktopHost.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace kestrio {
namespace {

using Platform::Point;
using Platform::SimulatedNodeId;
namespace Demo = Platform::DemoDesktop;
namespace Trees = Platform::DemoAppTrees;
namespace DemoApps = TestSupport::DemoApps;

// The input tools of a full server at work on the demo desktop, on virtual time.
class ServedInputTest : public ::testing::Test, protected TestSupport::DesktopHost {
protected:
    Platform::SimulatedAccessibility& ax() const { return desktop->accessibility(); }
    std::int32_t pidOf(const char* bundleId) const { return DemoApps::pidOf(*desktop, bundleId); }
    SimulatedNodeId node(const char* bundleId, const std::string& identifier) const {
        return DemoApps::element(*desktop, bundleId, identifier);
    }
    Point centre(SimulatedNodeId id) const { return DemoApps::centre(ax(), id); }
    std::string text(SimulatedNodeId id) const { return DemoApps::text(ax(), id); }

    Json::Value call(const std::string& tool, const Json::Value& arguments) {
        return TestSupport::callResult(server, tool, arguments);
    }
    static Json::Value at(Point point, Json::Value more = Json::Value::object()) {
        more["x"] = point.x;
        more["y"] = point.y;
        return more;
    }
    const ToolPtr& tool(const std::string& name) const {
        for (const ToolPtr& candidate : server.tools()) {
            if (candidate->name() == name) {
                return candidate;
            }
        }
        throw std::logic_error("no tool " + name);
    }

    MCPServer server = makeFullServer(host);
};

TEST_F(ServedInputTest, ClickPointAtTheSevenShowsSevenInTheCalculatorsDisplay) {
    const std::int32_t calculator = pidOf(Demo::calculatorBundleId);
    const SimulatedNodeId display = node(Demo::calculatorBundleId, Trees::calculatorDisplay);
    const Point seven = centre(node(Demo::calculatorBundleId, "calculator.key.seven"));

    const Json::Value result = call("click_point", at(seven, {{"observe", "settle"}, {"pid", calculator}}));
    EXPECT_EQ(text(display), "7");
    EXPECT_EQ(result["ok"], true);
    EXPECT_EQ(result["x"], static_cast<std::int64_t>(seven.x));
    EXPECT_EQ(result["quiesced"], true);
    EXPECT_FALSE(result.contains("diffPartial"));
    bool sawSeven = false;
    for (const Json::Value& change : result["diff"]["changed"]) {
        sawSeven = sawSeven || change["now"].get<std::string>().find("\"7\"") != std::string::npos;
    }
    EXPECT_TRUE(sawSeven) << result["diff"].dump();
    EXPECT_EQ(desktop->frontmostPid(), calculator);
}

// The settle engine's standard windows: a gesture that changes nothing waits out the 3 s for a first
// change, polling every 100 ms.
TEST_F(ServedInputTest, ASettleThatSeesNoChangeWaitsForTheFirstChange) {
    const Json::Value result =
        call("hover", at({30, 700}, {{"observe", "settle"}, {"pid", pidOf(Demo::calculatorBundleId)}}));
    EXPECT_EQ(result["quiesced"], true);
    EXPECT_GE(result["settledAfterMs"].get<std::int64_t>(), 3000);
    EXPECT_LT(result["settledAfterMs"].get<std::int64_t>(), 3200);
    EXPECT_EQ(result["diff"], Json::Value({{"added", Json::Value::array()},
                                           {"removed", Json::Value::array()},
                                           {"changed", Json::Value::array()}}));
}

TEST_F(ServedInputTest, KeyCmdAThenTypingReplacesTheEditorsText) {
    const SimulatedNodeId document = node(Demo::textEditorBundleId, Trees::editorText);
    const InputCallbacks::Type type = InputCallbacks::type(host.syntheticInput());
    EXPECT_EQ(call("click_point", at(centre(document)))["ok"], true);
    const TypeOutcome typed = type("first draft", false, {});
    EXPECT_TRUE(typed.posted);
    EXPECT_EQ(typed.typedCharacters, 11);
    ASSERT_EQ(text(document), "first draft");

    const Json::Value selected = call("key", {{"keys", "cmd+a"}});
    EXPECT_EQ(selected["ok"], true);
    EXPECT_EQ(selected["keys"], "cmd+a");
    type("final", false, {});
    EXPECT_EQ(text(document), "final");

    // A paste goes through the desktop's pasteboard and puts the user's content back.
    Platform::SimulatedPasteboard& pasteboard = desktop->pasteboard();
    pasteboard.setString("the user's", Platform::plainTextPasteboardType);
    const TypeOutcome pasted = type(" copy", true, [&] { return text(document) == "final copy"; });
    EXPECT_EQ(text(document), "final copy");
    EXPECT_TRUE(pasted.posted);
    EXPECT_FALSE(pasted.typedCharacters);
    ASSERT_TRUE(pasted.paste);
    EXPECT_EQ(pasted.paste->clipboardRestore, PasteOutcome::ClipboardRestore::restored);
    EXPECT_EQ(pasted.paste->heldMs, 0) << "the probe saw the text at once";
    EXPECT_EQ(pasteboard.plainText(), "the user's");
}

TEST_F(ServedInputTest, ScrollOverTheSettingsTableRevealsLaterRows) {
    const std::int32_t settings = pidOf(Demo::settingsBundleId);
    const SimulatedNodeId table = node(Demo::settingsBundleId, Trees::settingsHistory);
    ElementRegistry registry(Platform::simulatedServices(desktop));
    const auto walk = [&] {
        return ControlWalker::build(AXElement(ax(), ax().handle(table)), registry, settings,
                                    Platform::Deadline(*clock, 10), std::nullopt);
    };
    const auto firstRowDate = [&](const ControlNode& walked) {
        return walked.children.front().children.front().children.front().textValue.value_or("");
    };
    const ControlNode before = walk();
    EXPECT_EQ(before.hidden, HiddenCount::known(288));

    EXPECT_EQ(call("hover", at(centre(table)))["ok"], true);
    const Json::Value scrolled = call("scroll", {{"dy", -240}, {"observe", "settle"}, {"pid", settings}});
    EXPECT_EQ(scrolled["dy"], -240);
    EXPECT_EQ(scrolled["quiesced"], true);

    const ControlNode after = walk();
    // Ten rows further down; the selected first row is still listed, now out of view.
    EXPECT_EQ(after.hidden, HiddenCount::known(287));
    EXPECT_NE(firstRowDate(after), firstRowDate(before));
    EXPECT_EQ(*ax().nodeOf(
                  *ax().attribute(table, Platform::AXAttribute::visibleRows)->asArray()->front().asElement()),
              ax().children(table)[10]);
}

TEST_F(ServedInputTest, DragMovesAWindowByItsTitleBar) {
    const std::int32_t calculator = pidOf(Demo::calculatorBundleId);
    const Platform::SimulatedWindow before = desktop->windows().back();
    ASSERT_EQ(before.ownerPid, calculator);
    const Point grip{before.frame.origin.x + 120, before.frame.origin.y + 10};
    const Json::Value result =
        call("drag", {{"fromX", grip.x}, {"fromY", grip.y}, {"toX", grip.x + 240}, {"toY", grip.y + 36}});
    EXPECT_EQ(result["ok"], true);
    const Platform::SimulatedWindow after = desktop->windows().front();
    EXPECT_EQ(after.windowId, before.windowId);
    EXPECT_EQ(after.frame.origin, (Point{before.frame.origin.x + 240, before.frame.origin.y + 36}));
}

// Synthetic input rides the accessibility grant: while the desktop withholds it every input tool
// answers the fixed refusal before it reads its arguments, and nothing reaches the desktop. The grant
// is asked afresh at every call, without prompting the person.
TEST_F(ServedInputTest, WithoutTheAccessibilityGrantEveryInputToolRefusesAndNothingIsPosted) {
    const SimulatedNodeId display = node(Demo::calculatorBundleId, Trees::calculatorDisplay);
    const Point seven = centre(node(Demo::calculatorBundleId, "calculator.key.seven"));
    const std::size_t logged = desktop->inputLog().size();
    const Point pointer = desktop->pointerLocation();
    ax().setTrusted(false);

    const std::pair<const char*, Json::Value> calls[] = {
        {"click_point", at(seven, {{"observe", "settle"}, {"pid", pidOf(Demo::calculatorBundleId)}})},
        {"click_point", Json::Value::object()},
        {"scroll", {{"dy", -240}}},
        {"key", {{"keys", "cmd+a"}}},
        {"hover", at(seven)},
        {"drag", {{"fromX", seven.x}, {"fromY", seven.y}, {"toX", 10}, {"toY", 10}}},
    };
    for (const auto& [tool, arguments] : calls) {
        SCOPED_TRACE(arguments.dump());
        const Json::Value answer = call(tool, arguments);
        EXPECT_EQ(answer["error"], "post_event_access_denied");
        EXPECT_NE(answer["howToFix"].get<std::string>().find("Accessibility"), std::string::npos);
        EXPECT_FALSE(answer.contains("ok"));
    }
    EXPECT_EQ(desktop->inputLog().size(), logged);
    EXPECT_EQ(desktop->pointerLocation(), pointer);
    EXPECT_EQ(text(display), "0");
    EXPECT_EQ(ax().trustPrompts(), 0);

    ax().setTrusted(true);
    EXPECT_EQ(call("click_point", at(seven))["ok"], true);
    EXPECT_EQ(text(display), "7");
}

// Key chords reach the focused text: select all, copy, delete, the caret keys, return, and pastes of
// what the copy left on the desktop's pasteboard.
TEST_F(ServedInputTest, KeyChordsEditTheFocusedTextThroughTheDesktopsPasteboard) {
    const std::int32_t editor = pidOf(Demo::textEditorBundleId);
    const SimulatedNodeId document = node(Demo::textEditorBundleId, Trees::editorText);
    EXPECT_EQ(call("click_point", at(centre(document)))["ok"], true);
    InputCallbacks::type(host.syntheticInput())("ab", false, {});
    ASSERT_EQ(text(document), "ab");

    const struct {
        const char* keys;
        std::string text;
    } steps[] = {
        {"cmd+a", "ab"}, {"cmd+c", "ab"},   {"delete", ""},      {"cmd+v", "ab"},
        {"left", "ab"},  {"enter", "a\nb"}, {"cmd+v", "a\nabb"},
    };
    for (const auto& step : steps) {
        const Json::Value answer = call("key", {{"keys", step.keys}});
        EXPECT_EQ(answer["ok"], true);
        EXPECT_EQ(answer["keys"], step.keys);
        EXPECT_EQ(text(document), step.text) << step.keys;
    }
    EXPECT_EQ(desktop->pasteboard().plainText(), "ab");

    // Observed, the same chord reports the document's change.
    const Json::Value observed = call("key", {{"keys", "cmd+v"}, {"observe", "settle"}, {"pid", editor}});
    EXPECT_EQ(text(document), "a\nababb");
    EXPECT_EQ(observed["quiesced"], true);
    ASSERT_FALSE(observed["diff"]["changed"].empty()) << observed.dump();
}

// A key named alone is typed as the keyboard's layout gives it, as a prompt answered with "y" needs.
TEST_F(ServedInputTest, KeysWithoutTextTypeTheirCharacters) {
    const SimulatedNodeId document = node(Demo::textEditorBundleId, Trees::editorText);
    EXPECT_EQ(call("click_point", at(centre(document)))["ok"], true);
    const struct {
        const char* keys;
        std::string text;
    } steps[] = {
        {"y", "y"},        {"shift+y", "yY"},  {"shift+/", "yY?"},
        {"space", "yY? "}, {"ctrl+y", "yY? "}, {"cmd+a", "yY? "},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(call("key", {{"keys", step.keys}})["ok"], true) << step.keys;
        EXPECT_EQ(text(document), step.text) << step.keys;
    }
}

// The pointer tools on the settings pane: a drag along the volume slider sets it, a right click on the
// theme pop-up shows its menu and a click chooses from it.
TEST_F(ServedInputTest, PointerGesturesSetASliderAndChooseFromAContextMenu) {
    const std::int32_t settings = pidOf(Demo::settingsBundleId);
    const SimulatedNodeId volume = node(Demo::settingsBundleId, Trees::settingsVolume);
    const SimulatedNodeId theme = node(Demo::settingsBundleId, Trees::settingsTheme);
    const Platform::Rect track = Trees::frameOf(ax(), volume);
    const double y = track.origin.y + 10;

    const Json::Value dragged = call("drag", {{"fromX", track.origin.x + 10},
                                              {"fromY", y},
                                              {"toX", track.origin.x + track.size.width * 0.75},
                                              {"toY", y},
                                              {"observe", "settle"},
                                              {"pid", settings}});
    EXPECT_EQ(dragged["ok"], true);
    EXPECT_EQ(ax().attribute(volume, Platform::AXAttribute::value)->asDouble(), 75);
    EXPECT_EQ(dragged["quiesced"], true);
    EXPECT_FALSE(dragged["diff"]["changed"].empty()) << dragged.dump();

    EXPECT_EQ(call("click_point", at(centre(theme), {{"button", "right"}}))["ok"], true);
    ASSERT_EQ(ax().children(theme).size(), 1u) << "the pop-up's menu is open";
    EXPECT_EQ(
        call("click_point", at(centre(DemoApps::titled(*desktop, Demo::settingsBundleId, "Dark"))))["ok"],
        true);
    EXPECT_EQ(text(theme), "Dark");
    EXPECT_TRUE(ax().children(theme).empty());
}

// Deltas beyond any wheel saturate on their way to the event, where no cast is left undefined: the
// answer echoes the 64-bit extreme, and the table stops at its last row; the opposite extreme brings
// back the first.
TEST_F(ServedInputTest, AnEnormousScrollStopsAtTheEndOfTheTable) {
    const SimulatedNodeId table = node(Demo::settingsBundleId, Trees::settingsHistory);
    const auto firstVisible = [&] {
        return *ax().nodeOf(
            *ax().attribute(table, Platform::AXAttribute::visibleRows)->asArray()->front().asElement());
    };
    const auto lastVisible = [&] {
        return *ax().nodeOf(
            *ax().attribute(table, Platform::AXAttribute::visibleRows)->asArray()->back().asElement());
    };
    const std::vector<SimulatedNodeId> rows = ax().children(table);
    EXPECT_EQ(call("hover", at(centre(table)))["ok"], true);

    const Json::Value down = call("scroll", {{"dy", -1e300}});
    EXPECT_EQ(down["dy"], std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(down["dx"], 0);
    EXPECT_EQ(lastVisible(), rows.back());

    EXPECT_EQ(call("scroll", {{"dy", 1e300}})["dy"], std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(firstVisible(), rows.front());
}

// The person was last there an hour before the session began, or when the machine started if it has
// been up for less: the server's own input leaves their idle as it was, however long the machine has
// been up, and the activity header tells it apart.
TEST(ServedActivityTest, TheServersOwnInputLeavesTheAbsentPersonsIdleAsItWas) {
    const struct {
        const char* name;
        double uptime;
        std::int64_t personIdleMs;
    } cases[] = {
        {"up for 200 s", 200, 200'000},
        {"up for 1000 s", 1000, 1'000'000},
        {"up for 3403 s", 3403, 3'403'000},
        {"up for two hours", 7200, 3'600'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::DesktopHost fixture{.clock = std::make_shared<Platform::FakeClock>(c.uptime)};
        MCPServer server = makeFullServer(fixture.host);
        EXPECT_EQ(TestSupport::callResult(server, "check_user_activity")["userIdleMs"], c.personIdleMs);
        const Json::Value header =
            TestSupport::callResult(server, "hover", {{"x", 30}, {"y", 700}})["userActivity"];
        EXPECT_EQ(header["mouseIdleMs"], 0);
        EXPECT_EQ(header["mayReflectOwnInput"], true);
        EXPECT_EQ(header["userIdleMs"], c.personIdleMs);
        for (const Platform::SimulatedInputEvent& event : fixture.desktop->inputLog()) {
            EXPECT_TRUE(event.synthetic);
        }
    }
}

// The first call of the session posts input before anything else has read the monitor: the person's
// absence is known all the same, so each hover puts the pointer back.
TEST_F(ServedInputTest, HoversFromTheFirstCallOnPutThePointerBack) {
    for (const char* hover : {"first", "second, 2 s later"}) {
        SCOPED_TRACE(hover);
        const Json::Value result = call("hover", at({1300, 850}));
        EXPECT_EQ(result["ok"], true) << result;
        EXPECT_FALSE(result.contains("deferred")) << result;
        EXPECT_GE(result["userActivity"]["userIdleMs"].get<std::int64_t>(), 1'000'000);
        EXPECT_EQ(desktop->pointerLocation(), Platform::SimulatedDesktop::initialPointerLocation);
        clock->advance(2.0);
    }
}

// The sampler reads the monitor while a long text is typed: none of the server's own keystrokes passes
// for the person's, so the pointer goes back, the person still reads as away and the next key call,
// with 3 s of idle required, does not wait for them.
TEST_F(ServedInputTest, TheServersOwnLongTypingNeverPassesForThePerson) {
    host.services().settings->update({3, 60, OnDeferTimeout::reportBusy, false});
    ASSERT_EQ(call("app", {{"identity", "Text Editor"}})["success"], true);
    const SimulatedNodeId document = node(Demo::textEditorBundleId, Trees::editorText);
    ASSERT_EQ(call("click_point", at(centre(document)))["ok"], true);
    const Json::Value typed = call("type", {{"text", std::string(300, 'x')}, {"refresh", "none"}});
    EXPECT_EQ(typed["chars"], 300) << typed;
    EXPECT_FALSE(typed.contains("deferred")) << typed;
    EXPECT_EQ(text(document), std::string(300, 'x'));

    const Json::Value activity = call("check_user_activity", Json::Value::object());
    EXPECT_EQ(activity["mayReflectOwnInput"], true);
    EXPECT_GE(activity["userIdleMs"].get<std::int64_t>(), 1'000'000);
    const Json::Value key = call("key", {{"keys", "cmd+a"}});
    EXPECT_EQ(key["ok"], true) << key;
    EXPECT_FALSE(key.contains("deferred")) << key;
}

// The served click_point, wrapped as the host wraps it, with the desktop's person at work or away.
TEST_F(ServedInputTest, AWrappedClickWaitsForThePersonAndPutsThePointerBack) {
    struct Case {
        const char* name = "";
        ActivityConfig settings = {};
        std::optional<double> typingFor = {};    // from the call's start, every second
        std::optional<double> movesMouseAt = {}; // seconds into the call, to (5, 5)
        std::string error = {};                  // the refusal; empty: the click ran
        bool executedWhileBusy = false;
        bool restoreSkipped = false;
        std::int64_t waitedAtLeastMs = 0; // and less than a second more
    };
    const Case cases[] = {
        {.name = "away: clicks and puts the pointer back",
         .settings = {5, 60, OnDeferTimeout::reportBusy, false}},
        {.name = "typing until 2 s: waits until 5 s after the last key, then clicks",
         .settings = {5, 60, OnDeferTimeout::reportBusy, false},
         .typingFor = 2,
         .waitedAtLeastMs = 7000},
        {.name = "busy past the budget: refused",
         .settings = {5, 2, OnDeferTimeout::reportBusy, false},
         .typingFor = 100,
         .error = "user_busy"},
        {.name = "busy past the budget: clicks anyway and leaves the pointer to the busy person",
         .settings = {5, 2, OnDeferTimeout::executeAnyway, false},
         .typingFor = 100,
         .executedWhileBusy = true,
         .restoreSkipped = true},
        {.name = "the person moves the mouse during the click: it stays where they put it",
         .settings = {5, 60, OnDeferTimeout::reportBusy, false},
         .movesMouseAt = 0.35,
         .restoreSkipped = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::DesktopHost fixture;
        const MCPServer served = makeFullServer(fixture.host);
        const Platform::Services services = Platform::simulatedServices(fixture.desktop);
        fixture.host.services().settings->update(c.settings);
        const ToolPtr& wrapped = *std::find_if(served.tools().begin(), served.tools().end(),
                                               [](const ToolPtr& t) { return t->name() == "click_point"; });

        const Platform::SimulatedHuman person(fixture.desktop, fixture.clock);
        if (c.typingFor) {
            person.keepTypingFor(*c.typingFor);
        }
        if (c.movesMouseAt) {
            person.after(*c.movesMouseAt, [](const Platform::SimulatedHuman& later) {
                later.moveMouse({5, 5});
            });
        }
        const std::int32_t calculator = DemoApps::pidOf(*fixture.desktop, Demo::calculatorBundleId);
        auto& ax = fixture.desktop->accessibility();
        const SimulatedNodeId display = *ax.findByIdentifier(calculator, Trees::calculatorDisplay);
        const Point seven = DemoApps::centre(ax, *ax.findByIdentifier(calculator, "calculator.key.seven"));

        const Json::Value result =
            *Json::parseContainer(wrapped->call(at(seven, {{"observe", "settle"}, {"pid", calculator}})));

        if (!c.error.empty()) {
            EXPECT_EQ(result["error"], c.error);
            EXPECT_EQ(DemoApps::text(ax, display), "0");
            continue;
        }
        EXPECT_EQ(DemoApps::text(ax, display), "7");
        EXPECT_EQ(result["ok"], true);
        ASSERT_EQ(result.contains("deferred"),
                  c.executedWhileBusy || c.restoreSkipped || c.waitedAtLeastMs > 0)
            << result.dump();
        if (result.contains("deferred")) {
            EXPECT_EQ(result["deferred"]["executedWhileBusy"], c.executedWhileBusy);
            EXPECT_EQ(result["deferred"].contains("restoreSkipped"), c.restoreSkipped);
        }
        if (c.waitedAtLeastMs > 0) {
            EXPECT_GE(result["deferred"]["waitedMs"], c.waitedAtLeastMs);
            EXPECT_LT(result["deferred"]["waitedMs"], c.waitedAtLeastMs + 1000);
        }
        const Point left = c.movesMouseAt ? Point{5, 5} : seven;
        EXPECT_EQ(services.pointer->location(),
                  c.restoreSkipped ? left : Platform::SimulatedDesktop::initialPointerLocation);
    }
}

} // namespace
} // namespace kestrio
