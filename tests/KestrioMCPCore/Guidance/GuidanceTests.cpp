/*
 * Tests Guidance, which turns an AppSummary and its control tree into lines of suggested tool
 * calls. pendingContent walks the windows of a tree and collects the containers whose children are
 * not loaded yet. pendingContentLines renders those items as a block. nextSteps proposes calls for
 * an app summary, forElement for one element, and forListing for a list of verbs; forAppSummary
 * joins the blocks for an app. The helpers reduce results to refs, or to the bare calls of a
 * block, so the cases can check choice and order apart from alignment.
 */
#include "KestrioMCPCore/Guidance/AppProjection.h"
#include "KestrioMCPCore/Guidance/Guidance.h"

#include "Support/GoldenText.h"
#include "Support/GuidanceFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kestrio;
using kestrio::TestSupport::Node;

namespace {

using Lines = std::vector<std::string>;

// Keeps item order, so comparisons check ordering as well.
std::vector<std::string> refsOf(const std::vector<Guidance::PendingContent>& items) {
    std::vector<std::string> refs;
    for (const Guidance::PendingContent& item : items) {
        refs.push_back(item.ref);
    }
    return refs;
}

// Only the lines of the next-steps block after its heading, without their alignment.
std::vector<std::string> callsOf(const Lines& lines) {
    std::vector<std::string> calls;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // The call ends at the first run of three spaces after the two-space indent. If there is
        // none, find gives npos, and substr takes the rest of the line.
        calls.push_back(lines[i].substr(2, lines[i].find("   ", 2) - 2));
    }
    return calls;
}

// One active window and pid 812 with bundle id "com.x", so next steps use "com.x" as the identity.
AppSummary summaryWith(std::vector<AppSummary::Group> groups) {
    return AppSummary{
        "App", 812, "com.x", {{"e2", "W", "W", true}}, {}, AppSummary::Window{"e2", "W", std::move(groups)}};
}

} // namespace

TEST(GuidanceForAppSummary, GoldenGuidanceOfAnAppWithEveryFeature) {
    const ControlNode tree = TestSupport::notesApp();
    const AppSummary summary = AppProjection::project(tree, "Notes", 812, "com.example.notes", std::nullopt);
    const std::string text =
        TestSupport::joinedLines(Guidance::forAppSummary(summary, Guidance::pendingContent(tree)));
    // goldenText is given the actual text as well as the path of the expected file.
    EXPECT_EQ(text, TestSupport::goldenText("KestrioMCPCore/Guidance/golden/app_summary_guidance.txt", text));
}

TEST(GuidanceForAppSummary, WithoutPendingContentGoesStraightToNextSteps) {
    const AppSummary summary{"App", 5, "", {}, {}, std::nullopt};
    const Lines lines = Guidance::forAppSummary(summary, {});
    // The size adds up the blocks. With no pending items there is no NOT LOADED block, so the
    // verbs heading sits at index 15 and the next-steps heading at 21. Only the heading and the
    // control_app line follow the latter.
    ASSERT_EQ(lines.size(), 2u + 1u + 12u + 1u + 5u + 2u);
    EXPECT_EQ(lines[15], "VERBS THAT TAKE THIS APP'S pid (5):");
    EXPECT_EQ(lines[16], "  find_elements(pid: 5, query: \"text\")       "
                         "search ALL visible text for an element; add role/identifier/actionable to narrow");
    EXPECT_EQ(lines[21], "NEXT STEPS FOR THIS APP:");
    // With an empty bundle id, the identity is the pid in quotes.
    EXPECT_EQ(lines[22],
              "  control_app(identity: \"5\")   the full element tree when this summary isn't enough");
}

// Device screens come first, then up to three containers per window, eight in all: d, three from
// w0, three from w1 and one from w2. An unlabelled window's title is "(untitled)", and the last
// field is true only for the device screen.
TEST(GuidancePendingContent, DeviceScreensFirstAtMostThreePerWindowAndEightInAll) {
    Node app("e1", "application");
    for (int w = 0; w < 4; ++w) {
        Node window("w" + std::to_string(w), "window");
        window.label("Window " + std::to_string(w));
        for (int c = 0; c < 5; ++c) {
            window.child(
                Node("c" + std::to_string(w) + std::to_string(c), "list").hidden(HiddenCount::known(2)));
        }
        app.child(window);
    }
    app.child(Node("w4", "window").children({Node("d", "iOSContentGroup")}));
    const std::vector<Guidance::PendingContent> items = Guidance::pendingContent(app);
    EXPECT_EQ(refsOf(items),
              (std::vector<std::string>{"d", "c00", "c01", "c02", "c10", "c11", "c12", "c20"}));
    EXPECT_EQ(items[0], (Guidance::PendingContent{
                            "d", "w4", "(untitled)",
                            "the device/simulator screen — its iOS content loads on demand", true}));
    EXPECT_EQ(items[1],
              (Guidance::PendingContent{"c00", "w0", "Window 0", "list — 2 children not loaded", false}));
}

// The group under the root is not a window, so e3 is skipped, and the root's own hidden count is
// ignored. The sheet window itself is an item. The iOS content group counts even with no hidden
// count. The row with none() is skipped, and e8 is cut by the cap of three.
TEST(GuidancePendingContent, WalksWindowsOnlyAndIncludesTheWindowAndNestedContainers) {
    const ControlNode app =
        Node("e1", "application")
            .hidden(HiddenCount::unknown())
            .children({
                Node("e2", "group").children({Node("e3", "list").hidden(HiddenCount::known(4))}),
                Node("e4", "sheet")
                    .hidden(HiddenCount::known(1))
                    .children({
                        Node("e5", "outline")
                            .hidden(HiddenCount::unknown())
                            .children({
                                Node("e6", "row").hidden(HiddenCount::none()),
                                Node("e7", "iOSContentGroup").hidden(HiddenCount::none()),
                                Node("e8", "row").hidden(HiddenCount::known(3)), // a fourth in this window:
                                                                                 // over the cap
                            }),
                    }),
            });
    const std::vector<Guidance::PendingContent> items = Guidance::pendingContent(app);
    EXPECT_EQ(refsOf(items), (std::vector<std::string>{"e7", "e4", "e5"}));
    EXPECT_EQ(items[1].describedAs, "sheet — 1 child not loaded");
    EXPECT_EQ(items[2].describedAs, "outline — more children not loaded");
    EXPECT_TRUE(Guidance::pendingContent(Node("e1", "application")).empty());
}

// An absent label gives no quotes, and an empty one gives "". Labels go through the quoting with
// escaped quotes and breaks and undoubled backslashes. An unknown count reads "more children".
TEST(GuidancePendingContent, DescriptionsQuoteTheLabelInOneLineForm) {
    struct Case {
        std::optional<std::string> label;
        HiddenCount hidden;
        std::string describedAs;
    };
    const Case cases[] = {
        {std::nullopt, HiddenCount::known(1), "table — 1 child not loaded"},
        {"", HiddenCount::known(2), "table \"\" — 2 children not loaded"},
        {"Files", HiddenCount::known(12), "table \"Files\" — 12 children not loaded"},
        {"Say \"x\"\n\\", HiddenCount::unknown(), "table \"Say \\\"x\\\"\\n\\\" — more children not loaded"},
    };
    for (const Case& c : cases) {
        Node table("e3", "table");
        table.hidden(c.hidden);
        if (c.label) {
            table.label(*c.label);
        }
        const std::vector<Guidance::PendingContent> items =
            Guidance::pendingContent(Node("e1", "application").children({Node("e2", "window").child(table)}));
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].describedAs, c.describedAs);
    }
}

// Items keep the order given. The window title here has both its quote and its backslash escaped.
// The virtualization hint is added only when at least one item is not a device screen.
TEST(GuidancePendingContentLines, HeadingItemsAndTheVirtualizationHintOnlyForContainers) {
    EXPECT_TRUE(Guidance::pendingContentLines({}).empty());
    const Guidance::PendingContent screen{
        "e7", "e3", "Sim", "the device/simulator screen — its iOS content loads on demand", true};
    const Guidance::PendingContent list{"e12", "e3", "In\"box\\", "list — 1 child not loaded", false};
    EXPECT_EQ(Guidance::pendingContentLines({screen}),
              (Lines{"NOT LOADED YET — these containers hold more than is shown:",
                     "  Window \"Sim\" [e3]: call expand(ref:\"e7\")   the device/simulator screen — its iOS "
                     "content loads on demand"}));
    EXPECT_EQ(Guidance::pendingContentLines({list, screen}),
              (Lines{"NOT LOADED YET — these containers hold more than is shown:",
                     "  Window \"In\\\"box\\\\\" [e3]: call expand(ref:\"e12\")   list — 1 child not loaded",
                     "  Window \"Sim\" [e3]: call expand(ref:\"e7\")   the device/simulator screen — its iOS "
                     "content loads on demand",
                     "  If expand returns no more, the rows are virtualized — reveal(ref: \"<ref>\") or "
                     "scroll first."}));
}

TEST(GuidanceNextSteps, IdentityIsTheBundleIdElseThePidInQuotes) {
    // The window argument uses the second window's match hint "B", not its title. Only the
    // non-active window gets the raise step. The identity falls back to the pid.
    AppSummary summary{"App", 812,         "", {{"e2", "A", "A", true}, {"e3", "B\\n2", "B", false}},
                       {},    std::nullopt};
    EXPECT_EQ(callsOf(Guidance::nextSteps(summary)),
              (std::vector<std::string>{"app(identity: \"812\", window: \"B\")",
                                        "window(ref: \"e3\", action: \"raise\")",
                                        "control_app(identity: \"812\")"}));
    // A bundle id has its quotes escaped but its backslash left single.
    summary.bundleId = "com.\"odd\"\\id";
    EXPECT_EQ(callsOf(Guidance::nextSteps(summary)).back(), "control_app(identity: \"com.\\\"odd\\\"\\id\")");
}

// A first "Apple" menu is skipped when another exists, and only one menu is suggested: heading,
// menu, control_app. When "Apple" is the only menu, it is used.
TEST(GuidanceNextSteps, MenusSkipAFirstAppleMenu) {
    AppSummary summary{"App", 1, "b", {}, {{"e5", "Apple"}, {"e6", "Fi\"le"}}, std::nullopt};
    Lines lines = Guidance::nextSteps(summary);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "  action(ref: \"e6\", action: \"press\")   open the \"Fi\\\"le\" menu — its items "
                        "load only once opened");
    summary.menus = {{"e5", "Apple"}};
    EXPECT_EQ(callsOf(Guidance::nextSteps(summary)).front(), "action(ref: \"e5\", action: \"press\")");
}

// Each group gives at most one verb, for its first entry. Buttons get press, Text fields
// change_text, Other element_detail, and Text gives none. The elided count adds unnamed and more
// across groups: 0+1 in the first case, 2+0+1 in the second. Calls are padded to the widest one
// plus three spaces.
TEST(GuidanceNextSteps, GroupVerbsAndTheElidedCount) {
    struct Case {
        std::vector<AppSummary::Group> groups;
        Lines expected;
    };
    const Case cases[] = {
        {{{"Buttons", "Button", {{"e4", "OK", std::nullopt}}, 0, 1, 61}},
         {"NEXT STEPS FOR THIS APP:", "  action(ref: \"e4\", action: \"press\")          press Button 1",
          "  find_elements(pid: 812, actionable: true)   reach the 1 control this summary elided",
          "  control_app(identity: \"com.x\")              the full element tree when this summary isn't "
          "enough"}},
        {{{"Text fields", "Text field", {{"e5", "d", "Sea\"rch"}}, 2, 0, 1},
          {"Other", "Other", {{"e6", "Vol (slider)", "Vol"}}, 0, 0, 1},
          {"Buttons", "Button", {}, 1, 0, 0}},
         {"NEXT STEPS FOR THIS APP:",
          "  change_text(ref: \"e5\", value: \"your text\")   set Text field 1 — \"Sea\\\"rch\"",
          "  element_detail(ref: \"e6\")                    see what Other 1 — \"Vol\" supports",
          "  find_elements(pid: 812, actionable: true)    reach the 3 controls this summary elided",
          "  control_app(identity: \"com.x\")               the full element tree when this summary isn't "
          "enough"}},
        // The Text group never gives a verb, even alone.
        {{{"Text", "Text", {{"e7", "\"hi\"", "hi"}}, 0, 0, 1}},
         {"NEXT STEPS FOR THIS APP:",
          "  control_app(identity: \"com.x\")   the full element tree when this summary isn't enough"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Guidance::nextSteps(summaryWith(c.groups)), c.expected);
    }
}

// At most three actions are listed, in order. click follows when "press" is among the actions,
// even if it was not listed, and change_text when the value is settable. "Press" does not trigger
// click. Only with neither actions nor a settable value do click and reveal appear.
TEST(GuidanceForElement, ActionVerbsClickChangeTextAndTheFallbacks) {
    struct Case {
        std::vector<std::string> actions;
        bool settable;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {{"press", "menu", "inc", "dec"},
         false,
         {"action(ref: \"e5\", action: \"press\")", "action(ref: \"e5\", action: \"menu\")",
          "action(ref: \"e5\", action: \"inc\")", "click(ref: \"e5\")"}},
        {{"menu", "inc", "dec", "press"},
         true,
         {"action(ref: \"e5\", action: \"menu\")", "action(ref: \"e5\", action: \"inc\")",
          "action(ref: \"e5\", action: \"dec\")", "click(ref: \"e5\")",
          "change_text(ref: \"e5\", value: \"your text\")"}},
        {{"Press"}, false, {"action(ref: \"e5\", action: \"Press\")"}},
        {{}, true, {"change_text(ref: \"e5\", value: \"your text\")"}},
        {{}, false, {"click(ref: \"e5\")", "reveal(ref: \"e5\")"}},
    };
    for (const Case& c : cases) {
        const Lines lines = Guidance::forElement("e5", c.actions, c.settable);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "WHAT YOU CAN DO WITH \"e5\":");
        EXPECT_EQ(callsOf(lines), c.calls);
    }
}

TEST(GuidanceForElement, ExactTextsAndQuoting) {
    // The ref is inserted raw, even with a quote in it. The action name has its quotes escaped and
    // its backslash doubled.
    EXPECT_EQ(
        Guidance::forElement("e\"1", {"Say \"x\"\\"}, false),
        (Lines{"WHAT YOU CAN DO WITH \"e\"1\":", "  action(ref: \"e\"1\", action: \"Say \\\"x\\\"\\\\\")   "
                                                 "perform this element's \"Say \\\"x\\\"\\\\\" action"}));
    EXPECT_EQ(
        Guidance::forElement("e9", {"press"}, true),
        (Lines{"WHAT YOU CAN DO WITH \"e9\":",
               "  action(ref: \"e9\", action: \"press\")           perform this element's \"press\" action",
               "  click(ref: \"e9\")                             click it for real instead, if the press "
               "does nothing or the wrong thing",
               "  change_text(ref: \"e9\", value: \"your text\")   its value is settable — write to it "
               "directly"}));
    // With no actions and nothing settable, click and reveal are the fallbacks.
    EXPECT_EQ(Guidance::forElement("e9", {}, false),
              (Lines{"WHAT YOU CAN DO WITH \"e9\":",
                     "  click(ref: \"e9\")    it reports no AX actions — a real click is the way in",
                     "  reveal(ref: \"e9\")   if it is off-screen, scroll it into view first"}));
}

TEST(GuidanceForListing, NothingWithoutVerbsElseHeadingAndAlignedVerbs) {
    // Padding counts characters, not bytes: the 14-character call with the dash gets 7 spaces,
    // reaching 18 + 3, the width of the longer call plus three.
    EXPECT_TRUE(Guidance::forListing({}).empty());
    EXPECT_EQ(
        Guidance::forListing({{"ocr(path: \"—\")", "read it"}, {"list_app_windows()", "see windows"}}),
        (Lines{"NEXT STEPS:", "  ocr(path: \"—\")       read it", "  list_app_windows()   see windows"}));
}
