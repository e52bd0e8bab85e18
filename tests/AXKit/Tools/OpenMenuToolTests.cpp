/*
 * Tests the "menu_pick" tool by calling it through the fixture against a simulated desktop that
 * runs the demo text editor. MenuEditor installs and launches the editor, then sends each path
 * together with its pid. It counts a menu as open when any item in the menu bar has children. The
 * tests check the "opened" and "menu item not found" messages, check that the menu closes after a
 * leaf pick or a failed walk, read the diff fields returned under "settle", and cover an app
 * without a menu bar and an item whose press fails.
 */
#include "Platform/AXNames.h"
#include "Platform/Simulated/DemoAppTrees.h"
#include "Platform/Simulated/DemoDesktop.h"
#include "Support/AXToolFixture.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

using Platform::AXError;
using TestSupport::AXToolFixture;

// The demo's text editor, started on the fixture's desktop.
struct MenuEditor : AXToolFixture {
    MenuEditor() {
        desktop().install(Platform::DemoDesktop::textEditor());
        // The launch result is dereferenced without a check, which relies on the bundle just
        // installed above.
        pid = *desktop().launch(Platform::DemoDesktop::textEditorBundleId, {});
    }
    // A null observe is sent as is; "settle" asks for the quiesce and diff fields that the second
    // test reads.
    Json::Value pick(const std::vector<std::string>& path, Json::Value observe = nullptr) const {
        return call("menu_pick", {{"pid", pid}, {"path", path}, {"observe", observe}});
    }
    // Whether any menu of the app shows.
    bool menuOpen() const {
        // The reply's value is dereferenced without a check, so this helper works only for apps
        // that have a menu bar, such as the demo editor.
        const auto bar = AXElement::application(ax(), pid).elementReply(Platform::AXAttribute::menuBar).value;
        for (const AXElement& item : bar->children()) {
            // A menu-bar item that has children is counted as a menu that is showing.
            if (!item.children().empty()) {
                return true;
            }
        }
        return false;
    }

    std::int32_t pid = 0;
};

TEST(OpenMenuTool, PressesEachTitleOfThePathInTurn) {
    const MenuEditor editor;
    EXPECT_EQ(editor.pick({"File"}), (Json::Value{{"ok", true}, {"message", "opened: File"}}));
    EXPECT_TRUE(editor.menuOpen());
    EXPECT_EQ(editor.pick({"Edit", "Select All"}),
              (Json::Value{{"ok", true}, {"message", "opened: Edit > Select All"}}));
    // Pressing a leaf item leaves no menu open, unlike a path that ends on a top-level title.
    EXPECT_FALSE(editor.menuOpen());

    const double before = editor.clock().monotonicNow();
    // Titles compare exactly: three full stops are not an ellipsis.
    EXPECT_EQ(editor.pick({"File", "Export", "PDF..."}),
              (Json::Value{{"ok", false}, {"message", "menu item not found: PDF..."}}));
    // The failed walk must let at least 1.0 pass on the fixture's monotonic clock before it
    // answers.
    EXPECT_GE(editor.clock().monotonicNow() - before, 1.0);
    EXPECT_FALSE(editor.menuOpen());
    // Matching is case-sensitive, so "file" does not find "File".
    EXPECT_EQ(editor.pick({"file"}), (Json::Value{{"ok", false}, {"message", "menu item not found: file"}}));
}

TEST(OpenMenuTool, SettlingReportsWhatTheWholeWalkChanged) {
    const MenuEditor editor;
    // With the single ellipsis character the same path succeeds.
    const Json::Value exported = editor.pick({"File", "Export", "PDF…"}, "settle");
    EXPECT_EQ(exported["ok"], true);
    EXPECT_EQ(exported["message"], "opened: File > Export > PDF…");
    EXPECT_EQ(exported["quiesced"], true);
    EXPECT_EQ(exported["diffPartial"], false);
    bool sheet = false;
    // The spaces on both sides match the role as a whole token in each added diff line.
    for (const Json::Value& line : exported["diff"]["added"]) {
        sheet = sheet || line.get<std::string>().find(" AXSheet ") != std::string::npos;
    }
    EXPECT_TRUE(sheet) << exported["diff"].dump();

    // A failed walk still reports in full.
    const Json::Value failed = editor.pick({"Format", "Size"}, "settle");
    EXPECT_EQ(failed["ok"], false);
    EXPECT_EQ(failed["message"], "menu item not found: Size");
    // Even when the walk fails, the answer still carries every settle key.
    for (const char* key : {"quiesced", "settledAfterMs", "diffPartial", "diff"}) {
        EXPECT_TRUE(failed.contains(key)) << key;
    }
}

TEST(OpenMenuTool, AnAppWithoutAMenuBarOrAnItemThatRefuses) {
    const AXToolFixture fixture;
    // "Plain" gets no menu bar, so the tool stops before it looks for any title.
    const auto plain = fixture.launch("Plain");
    EXPECT_EQ(fixture.call("menu_pick", {{"pid", plain.pid}, {"path", {"File"}}}),
              (Json::Value{{"ok", false}, {"message", "no menu bar"}}));

    const auto stuck = fixture.launch("Stuck");
    // menus[0] is the "File" menu that was just added, and the failing item goes under it.
    const auto menus = Platform::DemoAppTrees::addMenuBar(fixture.root(stuck.pid), {"File"});
    Platform::DemoAppTrees::addMenuItem(
        menus[0], "Print…",
        [](Platform::SimulatedAccessibility&, Platform::SimulatedNodeId) { return AXError::cannotComplete; });
    // The press error is reported with the item's title rather than as "not found".
    EXPECT_EQ(fixture.call("menu_pick", {{"pid", stuck.pid}, {"path", {"File", "Print…"}}}),
              (Json::Value{{"ok", false}, {"message", "AXPress failed on: Print…"}}));
}

} // namespace
} // namespace kestrio
