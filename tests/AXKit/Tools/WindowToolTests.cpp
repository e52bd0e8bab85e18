/*
 * Drives the window tool on a desktop of two overlapping simulated windows. It checks both the
 * JSON reply and the desktop's own window list after each action. TwoWindows launches Notes first
 * and Mail second, and Mail is then the frontmost process. Its window helper always targets the
 * Notes window, and entry reads back that pid's desktop record to show what an action really did.
 */
#include "Support/AXToolFixture.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

using Platform::Point;
using Platform::Rect;
using TestSupport::AXToolFixture;

// Two apps with a window each, Notes (behind) and Mail (in front), overlapping.
struct TwoWindows : AXToolFixture {
    // Returns the first desktop window owned by pid, or a default-constructed window if none
    // matches.
    Platform::SimulatedWindow entry(std::int32_t pid) const {
        for (const Platform::SimulatedWindow& window : desktop().windows()) {
            if (window.ownerPid == pid) {
                return window;
            }
        }
        return {};
    }
    // ref and action are written last, so they replace any same-named keys the caller passed.
    Json::Value window(const std::string& action, Json::Value arguments = Json::Value::object()) const {
        arguments["ref"] = ref(notes.window.id());
        arguments["action"] = action;
        return call("window", arguments);
    }

    LaunchedApp notes = launch("Notes", {{100, 100}, {400, 300}});
    LaunchedApp mail = launch("Mail", {{150, 150}, {400, 300}});
};

TEST(WindowTool, EachActionChangesTheWindowAndTheDesktopWithIt) {
    const TwoWindows fixture;
    const std::string notes = fixture.ref(fixture.notes.window.id());
    const auto ok = [&](const char* action) {
        return Json::Value{{"ref", notes}, {"action", action}, {"ok", true}};
    };

    // Move leaves the extra w key unused, and the fractional x of 600.5 is kept as given, as the
    // next frame check shows.
    EXPECT_EQ(fixture.window("move", {{"x", 600.5}, {"y", 40}, {"w", 1}}), ok("move"));
    EXPECT_EQ(fixture.entry(fixture.notes.pid).frame, (Rect{{600.5, 40}, {400, 300}}));
    // A boolean h is taken as 1 here, giving the height of 1 checked below.
    EXPECT_EQ(fixture.window("resize", {{"w", 300}, {"h", true}}), ok("resize"));
    EXPECT_EQ(fixture.entry(fixture.notes.pid).frame, (Rect{{600.5, 40}, {300, 1}}));
    EXPECT_EQ(fixture.window("resize", {{"w", 300}, {"h", 200}}), ok("resize"));

    // Raising puts Notes first in the window list yet leaves Mail as the frontmost process.
    EXPECT_EQ(fixture.window("raise"), ok("raise"));
    EXPECT_EQ(fixture.desktop().windows().front().ownerPid, fixture.notes.pid);
    EXPECT_EQ(fixture.desktop().frontmostPid(), fixture.mail.pid);

    EXPECT_EQ(fixture.window("minimize", {{"x", "ignored"}}), ok("minimize"));
    EXPECT_FALSE(fixture.entry(fixture.notes.pid).onScreen);
    // Point (650,100) lies only in Notes' frame at (600.5,40) sized 300x200, so once Notes is
    // minimized nothing is found there.
    EXPECT_EQ(fixture.call("element_at", {{"x", 650}, {"y", 100}}).value("error", ""),
              "no_element_at_position");
    EXPECT_EQ(fixture.window("unminimize"), ok("unminimize"));
    // Unminimizing twice succeeds both times, so the action can be repeated on a window that is
    // already visible.
    EXPECT_EQ(fixture.window("unminimize"), ok("unminimize"));
    EXPECT_TRUE(fixture.entry(fixture.notes.pid).onScreen);
    EXPECT_EQ(fixture.call("element_at", {{"x", 650}, {"y", 100}})["title"], "Notes");
}

TEST(WindowTool, AnElementThatIsNoWindowIsTriedAndRefuses) {
    const TwoWindows fixture;
    const std::string label = fixture.ref(fixture.notes.window.add("AXStaticText").id());
    // The tool tries the action on a non-window element and replies with ok false rather than an
    // error.
    EXPECT_EQ(fixture.call("window", {{"ref", label}, {"action", "move"}, {"x", 1}, {"y", 1}}),
              (Json::Value{{"ref", label}, {"action", "move"}, {"ok", false}}));
    // A stale reference is reported before the action word is looked at.
    EXPECT_EQ(fixture.call("window", {{"ref", "e404"}, {"action", "Move"}})["error"], "stale_ref");
}

TEST(WindowTool, ASettledMoveReportsTheNewFrame) {
    const TwoWindows fixture;
    const std::string notes = fixture.ref(fixture.notes.window.id());
    const Json::Value moved = fixture.call(
        "window", {{"ref", notes}, {"action", "move"}, {"x", 10}, {"y", 20}, {"observe", "settle"}});
    EXPECT_EQ(moved["ok"], true);
    EXPECT_EQ(moved["quiesced"], true);
    ASSERT_GE(moved["diff"]["changed"].size(), 1u);
    EXPECT_EQ(moved["diff"]["changed"][0]["ref"], notes);
    // The changed entry's now text must contain the new origin (10,20).
    EXPECT_NE(moved["diff"]["changed"][0]["now"].get<std::string>().find("(10,20)"), std::string::npos);
    EXPECT_EQ(fixture.entry(fixture.notes.pid).frame.origin, (Point{10, 20}));
}

} // namespace
} // namespace kestrio
