/*
 * Exercises ElementRegistry's stored control trees, child-to-parent links, window-ancestor
 * lookups, raw snapshots and change baselines against a simulated accessibility tree.
 * RegistryTreesTest gives the fixture's registry short accessors. ChangesTest builds a window with
 * five buttons and a text field before each test and asks getChanges for a ten-second walk. Stored
 * trees are kept per process id, and a probe counts start-time reads and simulates restarts and
 * exits. Call order matters in the change tests: the first getChanges sets the baseline, and each
 * later call reports against it and moves it.
 */
#include "AXKit/ElementRegistry.h"

#include "Support/RegistryFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kestrio;
using Platform::AXValue;
using Platform::SimulatedNodeBuilder;
using Platform::SimulatedNodeId;

namespace {

// The fixture is inherited as protected so test bodies reach registry, sim, probe and firstStart
// directly.
class RegistryTreesTest : public ::testing::Test, protected TestSupport::RegistryFixture {
protected:
    ElementRegistry& reg() { return *registry; }

    // Copies the links into a std::map, so EXPECT_EQ compares ordered child-to-parent pairs
    // whatever container controlParents uses.
    std::map<std::string, std::string> links() const {
        return {registry->controlParents().begin(), registry->controlParents().end()};
    }
};

// --- Stored trees and parent links -----------------------------------------------------------------

TEST_F(RegistryTreesTest, StoringATreeReplacesItsAppsLinksAndLeavesOtherApps) {
    // Storing for pid 1 links each child to the node that holds it: a1 and a3 to a0, a2 to a1.
    reg().storeControlTree(
        ControlNode{.ref = "a0", .children = {{.ref = "a1", .children = {{.ref = "a2"}}}, {.ref = "a3"}}}, 1);
    reg().storeControlTree(ControlNode{.ref = "b0", .children = {{.ref = "b1"}}}, 2);
    EXPECT_EQ(links(),
              (std::map<std::string, std::string>{{"a1", "a0"}, {"a2", "a1"}, {"a3", "a0"}, {"b1", "b0"}}));

    // "a3" moves under "a1", "a2" goes, "a4" comes.
    reg().storeControlTree(
        ControlNode{.ref = "a0", .children = {{.ref = "a1", .children = {{.ref = "a3"}}}, {.ref = "a4"}}}, 1);
    // Storing pid 1 again drops all of that app's earlier links, so a2 is gone and a3 now points
    // at a1. The link b1 to b0 belongs to pid 2 and survives.
    EXPECT_EQ(links(),
              (std::map<std::string, std::string>{{"a1", "a0"}, {"a3", "a1"}, {"a4", "a0"}, {"b1", "b0"}}));
    EXPECT_EQ(reg().parentRef("a3"), "a1");
    // A root is never a child, so it has no parent link.
    EXPECT_EQ(reg().parentRef("a0"), std::nullopt);
}

// Only the subtree at g is replaced. Its old child's link goes, its new child is linked, and the
// sibling "side" under w is untouched.
TEST_F(RegistryTreesTest, UpdatingASubtreePatchesTheTreeAndItsLinks) {
    SimulatedNodeBuilder window = sim.window("Main");
    SimulatedNodeBuilder group = window.add("AXGroup");
    const std::string w = ref(window.id());
    const std::string g = ref(group.id());
    const ControlNode tree{
        .ref = w,
        .type = "window",
        .children = {{.ref = g, .type = "group", .children = {{.ref = "old"}}}, {.ref = "side"}}};
    reg().storeControlTree(tree, sim.pid());

    const ControlNode patch{.ref = g, .type = "group", .label = "patched", .children = {{.ref = "new"}}};
    reg().updateControlTree(g, patch);
    // The stored node equals the patch exactly, label included, not a merge of old and new.
    EXPECT_EQ(reg().controlNode(g), patch);
    EXPECT_EQ(reg().controlNode(w)->children[1].ref, "side");
    EXPECT_EQ(links(), (std::map<std::string, std::string>{{g, w}, {"new", g}, {"side", w}}));
}

// Three refs that cannot be patched, each for a different reason: one handle has no pid, one has a
// pid but the app has no stored tree, and "e999" was never issued.
TEST_F(RegistryTreesTest, UpdatingDoesNothingWithoutAPidOrTreeButStillLinksANodeNotFound) {
    const SimulatedNodeId window = sim.window("Main").id();
    const std::string noPid = reg().handle(sim.element(sim.window("Other").id()), std::nullopt);
    const std::string w = ref(window);
    const ControlNode patch{.ref = "x", .children = {{.ref = "y"}}};

    reg().updateControlTree(noPid, patch);
    reg().updateControlTree(w, patch); // no tree for the app yet
    reg().updateControlTree("e999", patch);
    // None of the three calls adds a link.
    EXPECT_TRUE(links().empty());

    const ControlNode tree{.ref = "root", .children = {{.ref = "leaf"}}};
    reg().storeControlTree(tree, sim.pid());
    // A tree is stored, but it does not contain w. The tree is left as it was, yet the patch's
    // children are still linked under w.
    reg().updateControlTree(w, ControlNode{.ref = w, .children = {{.ref = "child"}}});
    EXPECT_EQ(reg().controlNode(w), std::nullopt);
    EXPECT_EQ(reg().controlNode("root"), std::nullopt); // "root" was never issued by the registry
    EXPECT_EQ(links(), (std::map<std::string, std::string>{{"leaf", "root"}, {"child", w}}));
}

// controlNode needs both a pid known for the ref and a stored tree that contains the ref.
TEST_F(RegistryTreesTest, ControlNodeNeedsAStoredPidAndATree) {
    const std::string w = ref(sim.window("Main").id());
    EXPECT_EQ(reg().controlNode(w), std::nullopt);
    reg().storeControlTree(ControlNode{.ref = w, .type = "window"}, sim.pid());
    EXPECT_EQ(reg().controlNode(w)->type, "window");
    EXPECT_EQ(reg().controlNode("e404"), std::nullopt);
}

TEST_F(RegistryTreesTest, WindowAncestorIsTheNearestWindowDialogOrSheet) {
    SimulatedNodeBuilder window = sim.window("Main");
    SimulatedNodeBuilder sheet = window.add("AXSheet");
    SimulatedNodeBuilder ok = sim.button(sheet, "OK");
    // This AXWindow is stored below with type "dialog". That stored type is what makes it f's
    // ancestor.
    SimulatedNodeBuilder dialog = sim.app().add("AXWindow");
    SimulatedNodeBuilder field = sim.textField(dialog, "x");
    const std::string app = reg().handle(sim.appElement(), sim.pid());
    const std::string w = ref(window.id());
    const std::string s = ref(sheet.id());
    const std::string b = ref(ok.id());
    const std::string d = ref(dialog.id());
    const std::string f = ref(field.id());
    // Registered for another app, which has no stored tree: its own node cannot be found.
    const std::string foreign = reg().handle(sim.element(sim.button(window, "Foreign").id()), 5151);
    reg().storeControlTree(
        ControlNode{.ref = app,
                    .type = "application",
                    .children = {{.ref = w,
                                  .type = "window",
                                  .children = {{.ref = s,
                                                .type = "sheet",
                                                .children = {{.ref = b, .type = "button"}}},
                                               {.ref = foreign, .type = "button"}}},
                                 {.ref = d, .type = "dialog", .children = {{.ref = f}}}}},
        sim.pid());

    // A window is its own nearest window.
    EXPECT_EQ(reg().windowAncestor(w), w);
    EXPECT_EQ(reg().windowAncestor(b), s);
    EXPECT_EQ(reg().windowAncestor(f), d);
    // The foreign ref's own app has no tree, yet the answer is w, the window above it in the
    // stored tree.
    EXPECT_EQ(reg().windowAncestor(foreign), w);
    // The application element has no window, dialog or sheet above or at it.
    EXPECT_EQ(reg().windowAncestor(app), std::nullopt);
    EXPECT_EQ(reg().windowAncestor("e999"), std::nullopt);
}

// --- Raw snapshots ---------------------------------------------------------------------------------

TEST_F(RegistryTreesTest, SnapshotNamesElementsWithRegistryReferences) {
    SimulatedNodeBuilder window = sim.window("Main");
    const SimulatedNodeId ok = sim.button(window, "OK").id();
    const std::string known = ref(ok);

    const auto first = reg().snapshot(sim.pid(), 10, 5);
    EXPECT_FALSE(first.partial);
    // The root is the application. Its first child is the window, and the window's first child is
    // the button.
    const ElementNode& button = first.root.children()[0].children()[0];
    // The snapshot reuses the ref already issued for the button instead of issuing a new one.
    EXPECT_EQ(button.ref(), known);
    EXPECT_EQ(first.root.ref(), reg().handle(sim.appElement(), std::nullopt));
    const auto second = reg().snapshot(sim.pid(), 10, 5);
    // A second walk of an unchanged app gives an equal tree, refs included.
    EXPECT_EQ(second.root, first.root);

    // With the third argument 0, the walk is reported as partial.
    EXPECT_TRUE(reg().snapshot(sim.pid(), 10, 0).partial);
    EXPECT_FALSE(reg().snapshot(sim.pid(), 0, 0).partial);
}

TEST_F(RegistryTreesTest, ASnapshotReadsTheProcessStartTimeOnceAndStampsEveryReferenceWithIt) {
    SimulatedNodeBuilder window = sim.window("Main");
    for (int i = 0; i < 20; ++i) {
        sim.button(window, "B" + std::to_string(i));
    }
    // Reading a start time costs a real system two file reads: once per walk, not per element.
    const auto issuing = reg().snapshot(sim.pid(), 10, 5);
    // The walk covers the app, the window and twenty buttons, yet the probe counts one start-time
    // read.
    EXPECT_EQ(probe->startTimeReads, 1);
    reg().snapshot(sim.pid(), 10, 5);
    EXPECT_EQ(probe->startTimeReads, 2);

    const std::string button = issuing.root.children()[0].children()[5].ref();
    EXPECT_TRUE(reg().resolve(button).isResolved());
    // The same pid now has a later start time. The button's ref carries the earlier time, so it
    // resolves as stale.
    probe->restart(sim.pid(), firstStart + 1);
    EXPECT_TRUE(reg().resolve(button).isStale());
}

// --- Change baselines ------------------------------------------------------------------------------

class ChangesTest : public RegistryTreesTest {
protected:
    // Runs before every ChangesTest body and replaces the builders declared below.
    void SetUp() override {
        window = sim.window("Main");
        for (int i = 0; i < 5; ++i) {
            buttons.push_back(sim.button(window, "B" + std::to_string(i)));
        }
        field = sim.textField(window, "draft");
    }

    ElementRegistry::Changes changes() { return reg().getChanges(sim.pid(), 10); }

    SimulatedNodeBuilder window{sim.ax(), 0};
    std::vector<SimulatedNodeBuilder> buttons;
    SimulatedNodeBuilder field{sim.ax(), 0};
};

TEST_F(ChangesTest, FirstCallSetsTheBaselineThenChangesAreReportedOnce) {
    // The first call only records the baseline, so its diff is empty even though the app already
    // has elements.
    const auto first = changes();
    EXPECT_TRUE(first.diff.isEmpty());
    EXPECT_FALSE(first.partial);
    EXPECT_TRUE(changes().diff.isEmpty());

    field.value(AXValue::ofText("final"), true);
    const std::string gone = ref(buttons[4].id());
    // The ref is taken before the kill so the removal can be matched against it.
    sim.ax().killSubtree(buttons[4].id());
    sim.button(window, "New");
    const auto second = changes();
    EXPECT_FALSE(second.partial);
    ASSERT_EQ(second.diff.changed.size(), 1u);
    EXPECT_EQ(second.diff.changed[0].ref, ref(field.id()));
    EXPECT_EQ(second.diff.removed, std::vector<std::string>{gone});
    ASSERT_EQ(second.diff.added.size(), 1u);
    // An added element is reported as a line of text, so the test only looks for its title.
    EXPECT_NE(second.diff.added[0].find("New"), std::string::npos);

    // Each change is reported once, because every complete call moves the baseline.
    EXPECT_TRUE(changes().diff.isEmpty());
}

TEST_F(ChangesTest, SnapshotsInBetweenDoNotMoveTheBaseline) {
    changes();
    field.value(AXValue::ofText("final"), true);
    // A plain snapshot in between leaves the baseline alone, so the field's change is still
    // reported next.
    reg().snapshot(sim.pid(), 10, 10);
    EXPECT_EQ(changes().diff.changed.size(), 1u);
}

TEST_F(ChangesTest, APartialSnapshotReportsNoRemovalsAndMergesIntoTheBaseline) {
    changes();
    const std::string lastRef = ref(field.id());
    buttons[0].title("B0 renamed");
    sim.ax().killSubtree(field.id());
    // Each element now costs 1.8 s (batched read, action names): the ten-second walk reaches the
    // app, the window and buttons B0 to B4 at most, and is cut short.
    sim.ax().setCallCost(0.9);
    const auto partial = changes();
    EXPECT_TRUE(partial.partial);
    // Elements the walk never reached cannot be called gone, so a partial diff reports no
    // removals.
    EXPECT_TRUE(partial.diff.removed.empty());
    ASSERT_EQ(partial.diff.changed.size(), 1u);
    EXPECT_EQ(partial.diff.changed[0].ref, ref(buttons[0].id()));

    // The complete walk that follows compares with the merged baseline: the rename is not reported
    // again, and the field, kept in the baseline, is now gone.
    sim.ax().setCallCost(0);
    const auto complete = changes();
    EXPECT_FALSE(complete.partial);
    EXPECT_TRUE(complete.diff.changed.empty());
    // The rename was merged into the baseline and is not reported again. The field was kept from
    // the earlier baseline and only now shows as removed.
    EXPECT_EQ(complete.diff.removed, std::vector<std::string>{lastRef});
}

TEST_F(ChangesTest, AnAppThatStopsAnsweringIsPartialAndNeitherEmptiedNorRetitled) {
    changes();
    TestSupport::stopAnswering(sim.ax(), sim.pid());
    const auto snapshot = reg().snapshot(sim.pid(), 10, 10);
    EXPECT_TRUE(snapshot.partial);
    // Only the root is listed as unanswered, because the walk got no further.
    EXPECT_EQ(snapshot.unanswered, std::vector<std::string>{snapshot.root.ref()});

    const auto hung = changes();
    EXPECT_TRUE(hung.partial);
    // Nothing is reported removed or retitled while the app is silent.
    EXPECT_TRUE(hung.diff.isEmpty());

    // Once the app answers again nothing has changed: the baseline kept what it could not read.
    sim.ax().setLatency(*sim.ax().appRoot(sim.pid()), 0);
    for (const SimulatedNodeId node : sim.ax().ownedNodes(window.id())) {
        sim.ax().setLatency(node, 0);
    }
    sim.ax().setLatency(window.id(), 0);
    const auto back = changes();
    EXPECT_FALSE(back.partial);
    EXPECT_TRUE(back.diff.isEmpty());
}

TEST_F(ChangesTest, AnElementThatDoesNotAnswerHoldsBackRemovalsBelowItOnly) {
    SimulatedNodeBuilder group = window.add("AXGroup");
    const std::string inside = ref(sim.button(group, "Inside").id());
    changes();
    // Reading the group's children now fails, but the app itself still answers.
    sim.ax().setAttributeError(group.id(), "AXChildren", Platform::AXError::cannotComplete);
    const std::string gone = ref(buttons[4].id());
    sim.ax().killSubtree(buttons[4].id());

    // The app answers: the button that went is reported; the one below the silent group is not.
    const auto silent = changes();
    EXPECT_FALSE(silent.partial);
    // Only the button outside the silent group is reported. "Inside" is held back because its
    // parent could not be read.
    EXPECT_EQ(silent.diff.removed, std::vector<std::string>{gone});
    EXPECT_TRUE(silent.diff.added.empty());
    EXPECT_TRUE(silent.diff.changed.empty());
    // Still silent: the baseline kept what lies below it.
    EXPECT_TRUE(changes().diff.isEmpty());

    // Answering again with the same child: nothing new. Then the child goes, and that is reported.
    sim.ax().removeAttribute(group.id(), "AXChildren");
    EXPECT_TRUE(changes().diff.isEmpty());
    sim.ax().killSubtree(sim.ax().children(group.id()).front());
    EXPECT_EQ(changes().diff.removed, std::vector<std::string>{inside});
}

TEST_F(ChangesTest, AnAppThatEndedIsGoneWholeNotPartial) {
    changes();
    const std::string windowRef = ref(window.id());
    // The probe is told first that the process has ended, then the accessibility side.
    probe->end(sim.pid());
    sim.ax().processEnded(sim.pid());
    const auto ended = changes();
    EXPECT_FALSE(ended.partial);
    // Everything in the baseline is removed: the application and the window (2), the five buttons
    // and the field (1), 8 refs in all.
    EXPECT_EQ(ended.diff.removed.size(), 2 + buttons.size() + 1);
    EXPECT_TRUE(std::count(ended.diff.removed.begin(), ended.diff.removed.end(), windowRef));
}

TEST_F(ChangesTest, APidTakenOverByAnotherProcessStartsANewBaseline) {
    changes();
    probe->restart(sim.pid(), firstStart + 1);
    sim.ax().processRestarted(sim.pid());
    // Because the start time differs, the restarted process gets a fresh baseline instead of a
    // diff against the old app.
    EXPECT_TRUE(changes().diff.isEmpty());

    // The new baseline is the restarted app's: a later change is measured against it.
    sim.button(sim.node(sim.ax().children(*sim.ax().appRoot(sim.pid()))[0]), "Later");
    EXPECT_EQ(changes().diff.added.size(), 1u);
}

TEST_F(ChangesTest, AnUnreadableStartTimeCountsAsTheSameProcess) {
    changes();
    probe->setStartTime(sim.pid(), std::nullopt);
    field.value(AXValue::ofText("final"), true);
    // With no readable start time, the call still treats the app as the same process and reports
    // the field's change.
    EXPECT_EQ(changes().diff.changed.size(), 1u);
    // The baseline keeps no start time now, so any later start time matches it.
    probe->setStartTime(sim.pid(), firstStart + 7);
    field.value(AXValue::ofText("again"), true);
    EXPECT_EQ(changes().diff.changed.size(), 1u);
}

} // namespace
