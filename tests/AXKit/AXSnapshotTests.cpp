/*
 * Tests AXSnapshot against a simulated accessibility tree: building an ElementNode tree, and
 * computing the structural and change signatures. Each walk starts from an element and is bounded
 * by a depth limit and a deadline; signatures also have a node cap. The fixture names elements
 * "n0", "n1"… in the order the walk asks, so tests can check both walk order and which elements
 * were reported unanswered or unread below. Deadlines and read costs run on the simulated clock,
 * in seconds, so truncation points follow exactly from the call costs the tests set.
 */
#include "AXKit/AXSnapshot.h"

#include "Support/SimulatedAppBuilder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kestrio;
using Platform::AXValue;
using Platform::SimulatedAccessibility;
using Platform::SimulatedNodeBuilder;
using Platform::SimulatedNodeId;
using Call = SimulatedAccessibility::Call;

namespace {

class AXSnapshotTest : public ::testing::Test {
protected:
    // A deadline 100 s ahead on the simulated clock, far beyond the call costs any test here sets,
    // so only tests that pass their own deadline can be cut short.
    Platform::Deadline later() const { return sim.in(100); }

    // Names every element "n0", "n1", ... in the order the walk asks, and remembers that order.
    AXSnapshot::RefFor counting() {
        // The lambda captures `this`, so `named` goes up once per element named; after a walk it
        // equals the number of elements the walk named.
        return [this](const AXElement&) { return "n" + std::to_string(named++); };
    }

    AXSnapshot::BuildResult build(const AXElement& start, std::int64_t maxDepth,
                                  const Platform::Deadline& deadline) {
        // Reset so each walk's refs start at "n0" and `named` counts this walk alone.
        named = 0;
        return AXSnapshot::build(start, maxDepth, deadline, counting());
    }

    // The defaults of depth 50 and 2000 nodes are high enough that tests about other things are
    // not limited by them.
    std::optional<std::int64_t> structural(const AXElement& start, std::int64_t maxDepth = 50,
                                           std::int64_t maxNodes = 2000) {
        return AXSnapshot::structuralSignature(start, maxDepth, maxNodes, later());
    }
    std::optional<std::int64_t> change(const AXElement& start, std::int64_t maxDepth = 50,
                                       std::int64_t maxNodes = 2000) {
        return AXSnapshot::changeSignature(start, maxDepth, maxNodes, later());
    }

    TestSupport::SimulatedAppBuilder sim;
    int named = 0;
};

// Lists the node's own ref first, then each child's subtree in child order (pre-order). Comparing
// this with the counting names shows the order in which refs were handed out.
std::vector<std::string> refsInPreOrder(const ElementNode& node) {
    std::vector<std::string> refs{node.ref()};
    for (const ElementNode& child : node.children()) {
        const auto below = refsInPreOrder(child);
        refs.insert(refs.end(), below.begin(), below.end());
    }
    return refs;
}

// --- Raw snapshots ---------------------------------------------------------------------------------

TEST_F(AXSnapshotTest, NodeFieldsComeFromTheBatchedReadActionsAndSettableCheck) {
    SimulatedNodeBuilder window = sim.window("Main");
    SimulatedNodeBuilder field = sim.textField(window, "hello");
    // Of the second action, whose text runs over several lines, only "Send" is expected back (see
    // the check on actions below).
    field.identifier("name").actions({"AXConfirm", "Name:Send\ntarget: 0x1\nselector: send:"});
    SimulatedNodeBuilder slider = window.add("AXSlider");
    slider.value(AXValue::ofFloat(0.5));
    SimulatedNodeBuilder counter = window.add("AXStaticText");
    // The second argument marks the value settable; the slider's value was set without it, and
    // that node is expected not settable.
    counter.value(AXValue::ofInteger(3), true);
    SimulatedNodeBuilder anonymous = window.add("AXGroup");
    // With its role attribute gone, the group's node is expected to carry the role "AXUnknown".
    sim.ax().removeAttribute(anonymous.id(), "AXRole");
    SimulatedNodeBuilder settableWithoutValue = window.add("AXTextField");
    sim.ax().setSettable(settableWithoutValue.id(), "AXValue", true);

    const ElementNode root = build(sim.appElement(), 10, later()).root;
    ASSERT_EQ(root.children().size(), 1u);
    const ElementNode& win = root.children()[0];
    EXPECT_EQ(root.role(), "AXApplication");
    EXPECT_EQ(win.role(), "AXWindow");
    EXPECT_EQ(win.subrole(), "AXStandardWindow");
    EXPECT_EQ(win.title(), "Main");
    EXPECT_EQ(win.frame(), (Platform::Rect{{100, 100}, {640, 480}}));
    // The window's five children are expected in the order they were added: field, slider,
    // counter, group, text field.
    ASSERT_EQ(win.children().size(), 5u);

    const ElementNode& text = win.children()[0];
    EXPECT_EQ(text.identifier(), "name");
    EXPECT_EQ(text.value(), "hello");
    EXPECT_TRUE(text.settable());
    EXPECT_EQ(text.actions(), (std::vector<std::string>{"AXConfirm", "Send"}));

    // A float of 0.5 is expected as the text "0.5", and an integer of 3 as "3".
    EXPECT_EQ(win.children()[1].value(), "0.5");
    EXPECT_FALSE(win.children()[1].settable());
    EXPECT_EQ(win.children()[2].value(), "3");
    EXPECT_TRUE(win.children()[2].settable());
    EXPECT_EQ(win.children()[3].role(), "AXUnknown");
    // No value, so no settable check is made and the node is not settable.
    EXPECT_EQ(win.children()[4].value(), std::nullopt);
    EXPECT_FALSE(win.children()[4].settable());
}

TEST_F(AXSnapshotTest, WalksDepthFirstNamingEachElementBeforeItsChildren) {
    SimulatedNodeBuilder first = sim.window("One");
    sim.button(first, "A");
    sim.button(first, "B");
    SimulatedNodeBuilder second = sim.window("Two");
    sim.button(second, "C");

    const ElementNode root = build(sim.appElement(), 10, later()).root;
    // Tree app → One(A, B) → Two(C): pre-order gives app n0, One n1, A n2, B n3, Two n4, C n5.
    EXPECT_EQ(refsInPreOrder(root), (std::vector<std::string>{"n0", "n1", "n2", "n3", "n4", "n5"}));
    EXPECT_EQ(root.children()[1].children()[0].title(), "C");
}

TEST_F(AXSnapshotTest, AnElementListedTwiceBecomesOneNodeUnderTheFirstParentReachedDepthFirst) {
    // The shared element is listed by the app itself after `group`, and inside `group`: depth-first,
    // the walk reaches it inside `group` first.
    SimulatedNodeBuilder group = sim.app().add("AXGroup");
    SimulatedNodeBuilder shared = sim.app().add("AXButton");
    shared.title("Shared");
    // `shared` is now listed both by the app and by `group`.
    sim.ax().appendChild(group.id(), shared.id());

    const ElementNode root = build(sim.appElement(), 10, later()).root;
    ASSERT_EQ(root.children().size(), 1u);
    ASSERT_EQ(root.children()[0].children().size(), 1u);
    EXPECT_EQ(root.children()[0].children()[0].title(), "Shared");
    // Three names (app, group, shared): reaching `shared` again under the app neither names it
    // again nor adds a node.
    EXPECT_EQ(named, 3);
}

TEST_F(AXSnapshotTest, DepthLimitCutsSilentlyAndDeadlineMarksTruncated) {
    SimulatedNodeBuilder window = sim.window("Main");
    sim.button(window, "OK");
    const AXElement leaf = sim.element(sim.button(window, "Cancel").id());

    struct Case {
        const char* name;
        AXElement start;
        std::int64_t maxDepth;
        bool deadlinePassed = false;
        std::size_t children = 0;
        bool truncated = false;
    };
    // A depth limit cuts with no truncation flag. A passed deadline flags truncation only when
    // children were left to walk, so it is not flagged at depth 0 or at a leaf.
    const Case cases[] = {
        {.name = "depth 0 with children", .start = sim.appElement(), .maxDepth = 0},
        {.name = "passed deadline with children",
         .start = sim.appElement(),
         .maxDepth = 5,
         .deadlinePassed = true,
         .truncated = true},
        {.name = "passed deadline at depth 0",
         .start = sim.appElement(),
         .maxDepth = 0,
         .deadlinePassed = true},
        {.name = "passed deadline without children", .start = leaf, .maxDepth = 5, .deadlinePassed = true},
        {.name = "depth 1", .start = sim.appElement(), .maxDepth = 1, .children = 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // `sim.in(0)` is a deadline that has already been reached when the walk begins.
        const Platform::Deadline deadline = c.deadlinePassed ? sim.in(0) : later();
        const AXSnapshot::BuildResult result = build(c.start, c.maxDepth, deadline);
        EXPECT_EQ(result.root.children().size(), c.children);
        EXPECT_EQ(result.truncated, c.truncated);
        // The start element's own reads happen whatever the deadline.
        EXPECT_NE(result.root.role(), "AXUnknown");
    }
    // At depth 1 the window appears, but its two buttons do not.
    EXPECT_TRUE(build(sim.appElement(), 1, later()).root.children()[0].children().empty());
}

TEST_F(AXSnapshotTest, DeadlineReachedMidWalkKeepsWhatWasBuilt) {
    SimulatedNodeBuilder window = sim.window("Main");
    for (const char* title : {"1", "2", "3"}) {
        window.add("AXButton").title(title);
    }
    // Each element costs two calls (batched read, action names) of 0.1 s: the app ends at +0.2, the
    // window at +0.4, the first button at +0.6; the deadline at +0.5 stops before the second.
    sim.ax().setCallCost(0.1);
    // Deadline at +0.5 s with each call costing 0.1 s, as traced above.
    const AXSnapshot::BuildResult result = build(sim.appElement(), 10, sim.in(0.5));
    EXPECT_TRUE(result.truncated);
    ASSERT_EQ(result.root.children().size(), 1u);
    ASSERT_EQ(result.root.children()[0].children().size(), 1u);
    // The second and third buttons are missing; what was built before the deadline is kept.
    EXPECT_EQ(result.root.children()[0].children()[0].title(), "1");
}

TEST_F(AXSnapshotTest, AnElementThatDoesNotAnswerLeavesOnlyItsOwnSubtreeUnread) {
    SimulatedNodeBuilder window = sim.window("Main");
    SimulatedNodeBuilder silent = window.add("AXGroup");
    sim.button(silent, "Inside");
    sim.button(window, "After");

    // Silent about its children only: the walk goes on, and only what lies below it is unknown.
    sim.ax().setAttributeError(silent.id(), "AXChildren", Platform::AXError::cannotComplete);
    AXSnapshot::BuildResult result = build(sim.appElement(), 10, later());
    EXPECT_FALSE(result.truncated);
    EXPECT_TRUE(result.unanswered.empty());
    // Walk names: app n0, window n1, silent group n2. Only the group is reported as unread below,
    // and it is not counted as unanswered.
    EXPECT_EQ(result.unreadBelow, std::vector<std::string>{"n2"});
    // The window still holds both children, so "After" was walked past the silent group.
    EXPECT_EQ(result.root.children()[0].children().size(), 2u);

    // Silent altogether, even at the depth limit: its node holds nothing known.
    sim.ax().removeAttribute(silent.id(), "AXChildren");
    // 30 s of latency is far beyond the one-second read timeout checked below, so no read of this
    // element answers.
    sim.ax().setLatency(silent.id(), 30);
    // At depth 2 the group sits at the limit, yet a silent element is still reported as unread
    // below.
    result = build(sim.appElement(), 2, later());
    EXPECT_FALSE(result.truncated);
    EXPECT_EQ(result.unanswered, std::vector<std::string>{"n2"});
    EXPECT_EQ(result.unreadBelow, std::vector<std::string>{"n2"});
    EXPECT_EQ(result.root.children()[0].children()[0].role(), "AXUnknown");

    // The start element silent about its children: anything may be missing, unless nothing below
    // it was to be walked.
    sim.ax().setLatency(silent.id(), 0);
    sim.ax().setAttributeError(window.id(), "AXChildren", Platform::AXError::cannotComplete);
    EXPECT_TRUE(build(sim.element(window.id()), 10, later()).truncated);
    // At depth 0 nothing below the start was to be walked, so its silence costs nothing.
    EXPECT_FALSE(build(sim.element(window.id()), 0, later()).truncated);
}

TEST_F(AXSnapshotTest, EachElementIsReadUnderAOneSecondTimeoutThenReset) {
    SimulatedNodeBuilder window = sim.window("Main");
    // Clear the log so that only this walk's calls are inspected.
    sim.ax().clearCalls();
    // The window has no children here, so exactly one element is read.
    build(sim.element(window.id()), 5, later());

    std::vector<float> timeouts;
    bool readInsideTimeout = true;
    float current = 0;
    for (const auto& record : sim.ax().calls()) {
        if (record.call == Call::setTimeout) {
            timeouts.push_back(record.timeout);
            current = record.timeout;
        } else if (record.call == Call::copyMultiple || record.call == Call::actionNames) {
            // Each batched read and action-name call must come while the last timeout set is 1 s.
            readInsideTimeout = readInsideTimeout && current == 1.0f;
        }
    }
    // One element read gives one pair: set to 1 s before its reads, then set back to 0 after.
    EXPECT_EQ(timeouts, (std::vector<float>{1.0f, 0.0f}));
    EXPECT_TRUE(readInsideTimeout);
}

// --- Signatures ------------------------------------------------------------------------------------

TEST_F(AXSnapshotTest, SignaturesNoticeWhatTheyCover) {
    SimulatedNodeBuilder window = sim.window("Main");
    SimulatedNodeBuilder field = sim.textField(window, "before");
    SimulatedNodeBuilder label = sim.staticText(window, "caption");

    const auto structuralBefore = structural(sim.appElement());
    const auto changeBefore = change(sim.appElement());
    ASSERT_TRUE(structuralBefore && changeBefore);
    // With nothing changed, both signatures come out the same again.
    EXPECT_EQ(structural(sim.appElement()), structuralBefore);
    EXPECT_EQ(change(sim.appElement()), changeBefore);

    field.value(AXValue::ofText("after"), true);
    // A value change leaves the structural signature alone but changes the change signature.
    EXPECT_EQ(structural(sim.appElement()), structuralBefore);
    EXPECT_NE(change(sim.appElement()), changeBefore);

    field.value(AXValue::ofText("before"), true);
    // Restoring the value restores the change signature, so it depends only on the current state.
    EXPECT_EQ(change(sim.appElement()), changeBefore);
    label.attribute("AXRole", AXValue::ofText("AXTextField"));
    // A role change moves both signatures.
    EXPECT_NE(structural(sim.appElement()), structuralBefore);
    EXPECT_NE(change(sim.appElement()), changeBefore);

    label.attribute("AXRole", AXValue::ofText("AXStaticText"));
    EXPECT_EQ(structural(sim.appElement()), structuralBefore);
    sim.button(window, "New");
    // Restoring the role restores the structural signature; adding a child changes it.
    EXPECT_NE(structural(sim.appElement()), structuralBefore);
}

TEST_F(AXSnapshotTest, SignatureAtTheDepthLimitStillCountsChildren) {
    SimulatedNodeBuilder window = sim.window("Main");
    SimulatedNodeBuilder group = window.add("AXGroup");
    // Depth 1 covers the app (depth 0) and the window (depth 1, at the limit).
    const auto before = structural(sim.appElement(), 1);
    // Two levels below the limit: not covered.
    group.add("AXButton");
    EXPECT_EQ(structural(sim.appElement(), 1), before);
    // One level below the limit: the window's child count changes.
    window.add("AXButton");
    EXPECT_NE(structural(sim.appElement(), 1), before);
}

TEST_F(AXSnapshotTest, SignatureLeavesOutElementsBeyondTheNodeCap) {
    SimulatedNodeBuilder window = sim.window("Main");
    sim.button(window, "A");
    SimulatedNodeBuilder last = window.add("AXGroup");
    // Walk order: app, window, A, group: a cap of 4 covers the group but not what is below it.
    const auto before = structural(sim.appElement(), 50, 4);
    ASSERT_TRUE(before);
    SimulatedNodeBuilder inner = last.add("AXButton");
    // Adding a child to the group at the cap changes the signature, as its child count is still
    // covered.
    EXPECT_NE(structural(sim.appElement(), 50, 4), before);
    const auto capped = structural(sim.appElement(), 50, 4);
    inner.attribute("AXRole", AXValue::ofText("AXCheckBox"));
    // The new button lies beyond the cap, so changing its role does not change the signature.
    EXPECT_EQ(structural(sim.appElement(), 50, 4), capped);
    sim.ax().clearCalls();
    structural(sim.appElement(), 50, 4);
    // Exactly four batched reads: the cap bounds the reads as well as what the signature covers.
    EXPECT_EQ(sim.ax().callCount(Call::copyMultiple), 4u);
}

TEST_F(AXSnapshotTest, SignatureIsAbsentWhenTheDeadlineStopsIt) {
    sim.window("Main");
    // Unlike a build, which returns a truncated tree, a signature stopped by the deadline is
    // absent.
    EXPECT_EQ(AXSnapshot::structuralSignature(sim.appElement(), 5, 2000, sim.in(0)), std::nullopt);
    sim.ax().setCallCost(0.1);
    // At 0.1 s per call, a deadline at +0.05 s passes during the first call; +0.5 s leaves room
    // for this two-element tree.
    EXPECT_EQ(AXSnapshot::changeSignature(sim.appElement(), 5, 2000, sim.in(0.05)), std::nullopt);
    EXPECT_TRUE(AXSnapshot::changeSignature(sim.appElement(), 5, 2000, sim.in(0.5)));
}

TEST_F(AXSnapshotTest, SignatureFeedsTextsUnambiguouslyAndAbsentRoleAsEmpty) {
    SimulatedNodeBuilder a = sim.app().add("ab");
    a.value(AXValue::ofText("c"));
    SimulatedNodeBuilder b = sim.app().add("a");
    b.value(AXValue::ofText("bc"));
    // Role "ab" with value "c", and role "a" with value "bc", would both run together as "abc".
    // These must differ, so each text is fed with its own boundary.
    EXPECT_NE(change(sim.element(a.id())), change(sim.element(b.id())));

    SimulatedNodeBuilder empty = sim.app().add("");
    SimulatedNodeBuilder roleless = sim.app().add("AXGroup");
    sim.ax().removeAttribute(roleless.id(), "AXRole");
    // An empty role and an absent role give the same structural signature.
    EXPECT_EQ(structural(sim.element(empty.id())), structural(sim.element(roleless.id())));
}

TEST_F(AXSnapshotTest, SignatureReadsAnElementListedTwiceOnce) {
    SimulatedNodeBuilder group = sim.app().add("AXGroup");
    SimulatedNodeBuilder shared = group.add("AXButton");
    sim.ax().appendChild(sim.app().id(), shared.id());
    sim.ax().clearCalls();
    ASSERT_TRUE(structural(sim.appElement()));
    // Three batched reads (app, group, shared): the element listed twice is read once.
    EXPECT_EQ(sim.ax().callCount(Call::copyMultiple), 3u);
}

} // namespace
