/*
 * Tests get_changes, which compares each snapshot of an app's tree with the one taken on the
 * previous call for the same process. The first call only records a baseline. Later calls list
 * added elements as text lines, removed ones as references, and changed ones as before and after,
 * and every call becomes the next baseline. The depth limit sets how far down is compared. Where
 * children do not answer, removals are held back and a hint names the place. A restarted process
 * starts over from a new baseline.
 */
#include "Support/AXToolFixture.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

using Platform::AXValue;
using Platform::SimulatedNodeBuilder;
using TestSupport::AXToolFixture;

// The answer when nothing changed, including the baseline call itself.
const Json::Value nothing = {{"added", Json::Value::array()},
                             {"removed", Json::Value::array()},
                             {"changed", Json::Value::array()},
                             {"partial", false}};

struct Inbox : AXToolFixture {
    // The pid is always added, so callers pass only the other arguments.
    Json::Value changes(Json::Value arguments = Json::Value::object()) const {
        arguments["pid"] = app.pid;
        return call("get_changes", arguments);
    }
    LaunchedApp app = launch("Mail");
    // Declared after app, so the window exists when this text is added.
    SimulatedNodeBuilder count = app.window.add("AXStaticText");
};

TEST(GetChangesTool, TheFirstCallIsTheBaselineAndLaterOnesSayWhatChanged) {
    Inbox inbox;
    inbox.count.value(AXValue::ofText("3 unread"));
    const SimulatedNodeBuilder draft = inbox.app.window.add("AXButton").title("Draft");
    EXPECT_EQ(inbox.changes(), nothing);
    // A second call with no changes in between is also empty: the baseline itself is never
    // reported.
    EXPECT_EQ(inbox.changes(), nothing);

    inbox.count.value(AXValue::ofText("4 unread"));
    inbox.ax().killSubtree(draft.id());
    inbox.app.window.add("AXButton").title("Reply");
    // Came and went between two calls: never seen.
    inbox.ax().killSubtree(inbox.app.window.add("AXButton").title("Flash").id());
    const Json::Value changed = inbox.changes();
    const std::string countRef = inbox.ref(inbox.count.id());
    const std::string draftRef = inbox.ref(draft.id());
    ASSERT_EQ(changed["added"].size(), 1u);
    // Added entries are text lines holding the role and quoted title, not bare references.
    EXPECT_NE(changed["added"][0].get<std::string>().find("AXButton \"Reply\""), std::string::npos);
    EXPECT_EQ(changed["removed"], Json::Value({draftRef}));
    EXPECT_EQ(
        changed["changed"],
        (Json::Value{{{"ref", countRef}, {"was", "value:\"3 unread\""}, {"now", "value:\"4 unread\""}}}));
    EXPECT_EQ(changed["partial"], false);
    EXPECT_FALSE(changed.contains("hint"));
    // The call just made became the baseline, so nothing is new.
    EXPECT_EQ(inbox.changes(), nothing);
}

TEST(GetChangesTool, ThreeLevelsBelowTheWindowByDefault) {
    Inbox inbox;
    // The app is depth 0, its window 1: the label sits at depth 5.
    SimulatedNodeBuilder label =
        inbox.app.window.add("AXGroup").add("AXGroup").add("AXGroup").add("AXStaticText");
    label.value(AXValue::ofText("a"));
    std::string text = "a";
    // Both null and the string "9" fall back to the default depth. The value grows by one 'a' each
    // round ("aa", then "aaa") so it really changes, yet no change is reported.
    for (const Json::Value& depth : {Json::Value(nullptr), Json::Value("9")}) {
        inbox.changes({{"depth", depth}});
        label.value(AXValue::ofText(text += "a"));
        EXPECT_EQ(inbox.changes({{"depth", depth}})["changed"], Json::Value::array()) << depth.dump();
    }
    // A numeric depth of 9 reaches the label. This call sets the baseline at that depth, so the
    // next one sees the change.
    inbox.changes({{"depth", 9}});
    label.value(AXValue::ofText("changed"));
    EXPECT_EQ(inbox.changes({{"depth", 9}})["changed"].size(), 1u);
}

TEST(GetChangesTool, APartialSnapshotSuppressesRemovalsAndSaysSo) {
    Inbox inbox;
    const SimulatedNodeBuilder old = inbox.app.window.add("AXButton").title("Old");
    SimulatedNodeBuilder list = inbox.app.window.add("AXList");
    const SimulatedNodeBuilder first = list.add("AXRow").title("First");
    inbox.changes();
    const std::string oldRef = inbox.ref(old.id());
    inbox.ax().killSubtree(old.id());
    inbox.app.window.add("AXButton").title("New");
    // The list stops answering: only what it holds is unknown, so the rest is not partial. Its row's
    // removal goes unseen, and the hint names the list.
    inbox.ax().setLatency(list.id(), 1e6);
    inbox.ax().killSubtree(first.id());
    const Json::Value listSilent = inbox.changes();
    // The killed "Old" button still counts as removed, because it lay outside the silent list.
    EXPECT_EQ(listSilent["partial"], false);
    EXPECT_EQ(listSilent["removed"], Json::Value({oldRef}));
    ASSERT_EQ(listSilent["added"].size(), 1u);
    EXPECT_EQ(listSilent["hint"], "no answer for the children of " + inbox.ref(list.id()) +
                                      ": removals and changes there are suppressed — retry once they answer");

    // The app itself stops answering for what it holds: anything may be missing.
    inbox.ax().killSubtree(inbox.count.id());
    // An error on the root's children leaves the whole app unknown. The snapshot is partial, so
    // the killed count text is not reported as removed, and both hints are joined.
    inbox.ax().setAttributeError(*inbox.ax().appRoot(inbox.app.pid), "AXChildren",
                                 Platform::AXError::cannotComplete);
    const Json::Value partial = inbox.changes();
    EXPECT_EQ(partial["partial"], true);
    EXPECT_EQ(partial["removed"], Json::Value::array());
    EXPECT_EQ(partial["hint"], "partial snapshot: removals suppressed; unreached elements may be missing — "
                               "narrow with control_app or retry; no answer for the children of " +
                                   inbox.ref(*inbox.ax().appRoot(inbox.app.pid)) +
                                   ": removals and changes there are suppressed — retry once they answer");
}

TEST(GetChangesTool, ANewProcessStartsFromANewBaseline) {
    Inbox inbox;
    inbox.changes();
    // After a restart the pid's tree is new. Everything in it would look added if compared with
    // the old baseline, but it is not.
    ASSERT_TRUE(inbox.desktop().restartProcess(inbox.app.pid));
    // The restarted process has a tree of its own: nothing of it is a change.
    Platform::DemoAppTrees::firstWindow(inbox.ax(), inbox.app.pid).add("AXButton").title("Later");
    EXPECT_EQ(inbox.changes(), nothing);
}

} // namespace
} // namespace kestrio
