/*
 * Covers how ElementRegistry issues, resolves, evicts and prunes element references, using
 * RegistryFixture's simulated app, virtual clock and fake process probe. References are "e" plus
 * one counter shared by all apps. Resolving a reference reads the element's role and its owner
 * process's start time. A dead element that a snapshot gave a locator is searched for again in the
 * live tree within a deadline. Further tests decide when an owner process ended or was replaced,
 * drop ended apps' stored trees, climb stored parent links to a live ancestor, and check the
 * pruning pass that snapshot runs once references exceed a threshold.
 */
#include "AXKit/ElementRegistry.h"

#include "Support/RegistryFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kestrio;
using Platform::AXValue;
using Platform::ProcessSignalProbe;
using Platform::SimulatedAccessibility;
using Platform::SimulatedNodeBuilder;
using Platform::SimulatedNodeId;
using Call = SimulatedAccessibility::Call;

namespace {

class ElementRegistryTest : public ::testing::Test, protected TestSupport::RegistryFixture {
protected:
    ElementRegistry& reg() { return *registry; }
};

// --- Issuing references ------------------------------------------------------------------------------

TEST_F(ElementRegistryTest, ReferencesAreIssuedOnceInOneSequenceAcrossApps) {
    SimulatedNodeBuilder window = sim.window("Main");
    SimulatedNodeBuilder ok = sim.button(window, "OK");
    // A second app, pid 5151, with its own window.
    SimulatedNodeBuilder other = sim.addApp(5151, "Other").add("AXWindow");

    EXPECT_EQ(ref(window.id()), "e1");
    EXPECT_EQ(ref(ok.id()), "e2");
    // The counter is shared, so the other app's element takes the next number.
    EXPECT_EQ(reg().handle(AXElement(sim.ax(), sim.handle(other.id())), 5151), "e3");
    // Another handle of the same element, without a pid, is the same reference.
    EXPECT_EQ(reg().handle(sim.element(ok.id()), std::nullopt), "e2");
    EXPECT_EQ(reg().handle(sim.appElement(), sim.pid()), "e4");
    // The application element keeps its reference too.
    EXPECT_EQ(reg().handle(sim.appElement(), sim.pid()), "e4");

    reg().evict("e2");
    EXPECT_EQ(reg().element("e2"), std::nullopt);
    // Numbers are never reused: Save gets a new reference rather than e2 again.
    EXPECT_EQ(ref(ok.id()), "e5");
    EXPECT_EQ(reg().element("e5"), sim.element(ok.id()));
    // e1, e3, e4 and e5.
    EXPECT_EQ(reg().referenceCount(), 4u);
}

TEST_F(ElementRegistryTest, AskingWithAPidRefreshesTheProcessRecordAndWithoutKeepsIt) {
    const SimulatedNodeId window = sim.window("Main").id();
    const std::string r = ref(window);
    // The same pid now runs a process with another start time, like a relaunch.
    probe->restart(sim.pid(), firstStart + 1);
    // Without a pid the stored process record is left as it was, so the old start time still
    // disagrees.
    reg().handle(sim.element(window), std::nullopt);
    EXPECT_TRUE(reg().ownerProcessIsGoneOrReplaced(r));
    EXPECT_TRUE(reg().resolve(r).isStale());
    // With the pid the record takes the new start time.
    reg().handle(sim.element(window), sim.pid());
    EXPECT_FALSE(reg().ownerProcessIsGoneOrReplaced(r));
    EXPECT_TRUE(reg().resolve(r).isResolved());
}

// --- Resolving -----------------------------------------------------------------------------------------

TEST_F(ElementRegistryTest, UnknownForReferencesNeverIssuedOrForgotten) {
    const std::string r = ref(sim.window("Main").id());
    reg().evict(r);
    // References never issued, an evicted one, other prefixes and the empty string.
    for (const std::string& text : std::vector<std::string>{"e99", r, "t0", "t1", ""}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(reg().resolve(text).isUnknown());
    }
    // Evicting a reference that was never issued.
    reg().evict("e404"); // ignored
}

TEST_F(ElementRegistryTest, ALiveElementResolvesWithOneRoleReadAndOneStartTimeRead) {
    const SimulatedNodeId ok = sim.button(sim.window("Main"), "OK").id();
    const std::string r = ref(ok);
    sim.ax().clearCalls();
    probe->startTimeReads = 0;
    const RefResolution resolution = reg().resolve(r);
    ASSERT_TRUE(resolution.isResolved());
    EXPECT_EQ(*resolution.element(), sim.element(ok));
    // The only accessibility call is the role read.
    EXPECT_EQ(sim.ax().totalCalls(), 1u);
    EXPECT_EQ(probe->startTimeReads, 1);
}

TEST_F(ElementRegistryTest, AReplacedProcessMakesTheReferenceStaleButKeepsIt) {
    const std::string r = ref(sim.window("Main").id());
    probe->restart(sim.pid(), firstStart + 99);
    EXPECT_TRUE(reg().resolve(r).isStale());
    // The reference stays registered even though it resolves as stale.
    EXPECT_TRUE(reg().element(r).has_value());

    // An unreadable start time never makes anything stale.
    probe->setStartTime(sim.pid(), std::nullopt);
    EXPECT_TRUE(reg().resolve(r).isResolved());
}

TEST_F(ElementRegistryTest, ADeadElementWithoutLocatorIsEvicted) {
    const SimulatedNodeId window = sim.window("Main").id();
    const std::string r = ref(window);
    sim.ax().killSubtree(window);
    // No snapshot recorded a locator, so the first resolve reports stale and evicts the reference.
    EXPECT_TRUE(reg().resolve(r).isStale());
    EXPECT_TRUE(reg().resolve(r).isUnknown());
}

TEST_F(ElementRegistryTest, ADeadElementIsFoundAgainThroughItsLocatorAfterARebuild) {
    SimulatedNodeBuilder window = sim.window("Main");
    SimulatedNodeBuilder save = sim.button(window, "Save");
    sim.button(window, "Cancel");
    // The snapshot records the locators that a later re-find uses.
    reg().snapshot(sim.pid(), 8, 5);
    const std::string saveRef = ref(save.id());

    const SimulatedNodeId rebuilt = sim.ax().rebuildSubtree(window.id());
    // The first child of the rebuilt window, the new Save button.
    const SimulatedNodeId newSave = sim.ax().children(rebuilt)[0];
    const std::size_t before = reg().referenceCount();

    const RefResolution first = reg().resolve(saveRef);
    ASSERT_TRUE(first.isResolved());
    EXPECT_EQ(*first.element(), sim.element(newSave));
    const std::string newRef = reg().handle(sim.element(newSave), std::nullopt);
    // The re-found element gets a reference of its own. The old one is not moved onto it.
    EXPECT_NE(newRef, saveRef);
    // One reference is added in all, for the new element.
    EXPECT_EQ(reg().referenceCount(), before + 1);

    // The old reference keeps its dead element and locator: it re-finds again, to the same reference.
    const RefResolution second = reg().resolve(saveRef);
    ASSERT_TRUE(second.isResolved());
    EXPECT_EQ(*second.element(), sim.element(newSave));
    EXPECT_EQ(reg().referenceCount(), before + 1);
    // The old reference still holds the dead element.
    EXPECT_EQ(reg().element(saveRef), sim.element(save.id()));
}

TEST_F(ElementRegistryTest, AnElementThatAnsweredNothingKeepsTheLocatorItHad) {
    SimulatedNodeBuilder window = sim.window("Main");
    SimulatedNodeBuilder save = sim.button(window, "Save");
    reg().snapshot(sim.pid(), 8, 5);
    const std::string saveRef = ref(save.id());
    sim.ax().setLatency(save.id(), 1e6);
    // Save is now silent, so this snapshot reads nothing for it and must not replace its locator.
    reg().snapshot(sim.pid(), 8, 5);

    const SimulatedNodeId rebuilt = sim.ax().rebuildSubtree(window.id());
    const SimulatedNodeId newSave = sim.ax().children(rebuilt)[0];
    // The rebuilt button answers: found again by the locator read while it answered.
    sim.ax().setLatency(newSave, 0);
    const RefResolution resolution = reg().resolve(saveRef);
    ASSERT_TRUE(resolution.isResolved());
    EXPECT_EQ(*resolution.element(), sim.element(newSave));
}

TEST_F(ElementRegistryTest, AReFindWithSeveralCandidatesIsAmbiguousAndWithNoneStale) {
    SimulatedNodeBuilder window = sim.window("Main");
    SimulatedNodeBuilder first = sim.button(window, "Go");
    reg().snapshot(sim.pid(), 8, 5);
    const std::string goRef = ref(first.id());

    // After the rebuild there are two "Go" buttons at other places: only the title stage matches.
    sim.ax().killSubtree(window.id());
    SimulatedNodeBuilder again = sim.window("Main");
    SimulatedNodeBuilder group = again.add("AXGroup");
    const SimulatedNodeId goA = sim.button(group, "Go").id();
    const SimulatedNodeId goB = sim.button(group, "Go").id();
    sim.button(again, "Other");
    sim.button(again, "Other");

    const RefResolution resolution = reg().resolve(goRef);
    ASSERT_TRUE(resolution.isAmbiguous());
    ASSERT_EQ(resolution.candidates().size(), 2u);
    // Candidates come in tree order.
    EXPECT_EQ(reg().element(resolution.candidates()[0]), sim.element(goA));
    EXPECT_EQ(reg().element(resolution.candidates()[1]), sim.element(goB));
    // The candidates carry their own pid, so they resolve without a re-find.
    EXPECT_FALSE(reg().ownerProcessIsGoneOrReplaced(resolution.candidates()[0]));

    sim.ax().killSubtree(again.id());
    // With the window gone no candidate remains.
    EXPECT_TRUE(reg().resolve(goRef).isStale());
    // A stale reference is kept, not evicted.
    EXPECT_TRUE(reg().element(goRef).has_value());
}

TEST_F(ElementRegistryTest, ReFindIsBoundedByItsDeadline) {
    SimulatedNodeBuilder window = sim.window("Main");
    for (int i = 0; i < 10; ++i) {
        // Ten buttons come before Save, so a walk must pass them all.
        sim.button(window, "B" + std::to_string(i));
    }
    SimulatedNodeBuilder save = sim.button(window, "Save");
    reg().snapshot(sim.pid(), 8, 5);
    const std::string saveRef = ref(save.id());
    sim.ax().rebuildSubtree(window.id());

    // Every element costs 0.8 s (batched read and action names): the five-second walk ends after the
    // app, the window and five buttons, long before "Save".
    sim.ax().setCallCost(0.4);
    const double start = sim.clock().monotonicNow();
    EXPECT_TRUE(reg().resolve(saveRef).isStale());
    // One 0.4 s role read, the 5 s re-find deadline, and at most one element's 0.8 s past it.
    EXPECT_LE(sim.clock().monotonicNow() - start, 0.4 + 5.0 + 0.8);

    sim.ax().setCallCost(0);
    // Free calls let the walk reach Save.
    EXPECT_TRUE(reg().resolve(saveRef).isResolved());
}

// --- Process questions ------------------------------------------------------------------------------

TEST_F(ElementRegistryTest, OwnerProcessIsGoneOrReplaced) {
    struct Case {
        const char* name;
        std::function<void(TestSupport::FakeProcessProbe&, std::int32_t)> change;
        bool expected;
    };
    const Case cases[] = {
        {"running, same start", [](auto&, auto) {}, false},
        {"ended", [](auto& p, auto pid) { p.end(pid); }, true},
        {"pid reused", [](auto& p, auto pid) { p.restart(pid, firstStart + 5); }, true},
        {"start time unreadable", [](auto& p, auto pid) { p.setStartTime(pid, std::nullopt); }, false},
        {"not ours, same start",
         [](auto& p, auto pid) { p.setSignal(pid, ProcessSignalProbe::notPermitted); }, false},
        {"not ours, other start",
         [](auto& p, auto pid) {
             p.setSignal(pid, ProcessSignalProbe::notPermitted);
             p.restart(pid, firstStart + 5);
         },
         true},
    };
    const SimulatedNodeId window = sim.window("Main").id();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a running process with the first start time.
        probe->run(sim.pid(), firstStart);
        // Each case takes the window's reference again, so it is recorded with the pid and that
        // start time.
        const std::string r = ref(window);
        c.change(*probe, sim.pid());
        EXPECT_EQ(reg().ownerProcessIsGoneOrReplaced(r), c.expected);
    }
    probe->run(sim.pid(), firstStart);
    // An unknown reference has no owner to ask about.
    EXPECT_FALSE(reg().ownerProcessIsGoneOrReplaced("e99"));
    const std::string withoutPid =
        reg().handle(sim.element(sim.button(sim.window("Two"), "B").id()), std::nullopt);
    probe->end(sim.pid());
    // So ending the process does not count against it.
    EXPECT_FALSE(reg().ownerProcessIsGoneOrReplaced(withoutPid));
}

TEST_F(ElementRegistryTest, NonPositivePidsAreNeverProbed) {
    const SimulatedNodeId window = sim.window("Main").id();
    // Zero and a negative pid.
    for (const std::int32_t pid : {0, -1}) {
        const std::string r = reg().handle(sim.element(window), pid);
        EXPECT_FALSE(reg().ownerProcessIsGoneOrReplaced(r));
        EXPECT_TRUE(reg().resolve(r).isResolved());
        reg().storeControlTree(ControlNode{.ref = r, .type = "window"}, pid);
        reg().evictDeadApps();
        // Stored under a non-positive pid, the tree is gone after evictDeadApps, yet the probe saw
        // no question about that pid.
        EXPECT_EQ(reg().controlNode(r), std::nullopt);
    }
    EXPECT_EQ(probe->probesOfNonPositivePids, 0);
}

// --- Evicting dead apps and climbing to a live ancestor -----------------------------------------------

TEST_F(ElementRegistryTest, EvictDeadAppsDropsOnlyAppsWithAStoredTreeWhoseProcessEnded) {
    SimulatedNodeBuilder window = sim.window("Main");
    const std::string windowRef = ref(window.id());
    const std::string okRef = ref(sim.button(window, "OK").id());
    SimulatedNodeBuilder other = sim.addApp(5151, "Other").add("AXWindow");
    // The other app's process is running, with start time 77.
    probe->run(5151, 77);
    const std::string otherRef = reg().handle(AXElement(sim.ax(), sim.handle(other.id())), 5151);
    reg().storeControlTree(ControlNode{.ref = windowRef, .type = "window", .children = {{.ref = okRef}}},
                           sim.pid());
    reg().storeControlTree(ControlNode{.ref = otherRef, .type = "window"}, 5151);
    // Gives the fixture app a baseline, which should be dropped once it ends.
    reg().getChanges(sim.pid(), 5);
    const std::size_t all = reg().referenceCount();

    reg().evictDeadApps();
    // While every process is alive nothing is evicted.
    EXPECT_EQ(reg().referenceCount(), all);
    EXPECT_TRUE(reg().controlNode(okRef));

    probe->end(sim.pid());
    // The process ends for both the probe and the simulated accessibility API.
    sim.ax().processEnded(sim.pid());
    reg().evictDeadApps();
    EXPECT_TRUE(reg().resolve(windowRef).isUnknown());
    EXPECT_TRUE(reg().resolve(okRef).isUnknown());
    EXPECT_EQ(reg().parentRef(okRef), std::nullopt);
    // Only the other app's window reference is left.
    EXPECT_EQ(reg().referenceCount(), 1u);
    EXPECT_TRUE(reg().controlNode(otherRef));

    // A relaunch under the same pid starts without a baseline: the first diff is empty.
    probe->run(sim.pid(), firstStart);
    sim.addApp(sim.pid(), "Fixture").add("AXWindow");
    // Without the old baseline, the first report about the new process is empty.
    EXPECT_TRUE(reg().getChanges(sim.pid(), 5).diff.isEmpty());
}

TEST_F(ElementRegistryTest, LiveAncestorClimbsParentLinksPastDeadAndUnknownReferences) {
    SimulatedNodeBuilder window = sim.window("Main");
    SimulatedNodeBuilder group = window.add("AXGroup");
    SimulatedNodeBuilder ok = sim.button(group, "OK");
    const std::string windowRef = ref(window.id());
    const std::string groupRef = ref(group.id());
    const std::string okRef = ref(ok.id());
    reg().storeControlTree(
        ControlNode{.ref = windowRef, .children = {{.ref = groupRef, .children = {{.ref = okRef}}}}},
        sim.pid());

    // OK itself is alive, so the climb stops at once.
    auto found = reg().liveAncestor(okRef, sim.in(5));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->ref, okRef);

    // This also kills OK beneath the group.
    sim.ax().killSubtree(group.id());
    found = reg().liveAncestor(okRef, sim.in(5));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->ref, windowRef);
    EXPECT_EQ(found->element, sim.element(window.id()));

    // An evicted reference is passed over, not an end.
    reg().evict(groupRef);
    // After eviction the group is skipped, and the window is still reached.
    EXPECT_EQ(reg().liveAncestor(okRef, sim.in(5))->ref, windowRef);

    sim.ax().killSubtree(window.id());
    // The window was the top of the stored tree, so nothing live is left above OK.
    EXPECT_EQ(reg().liveAncestor(okRef, sim.in(5)), std::nullopt);
}

TEST_F(ElementRegistryTest, ASilentElementIsThereAndCheckedWithinTheDeadline) {
    SimulatedNodeBuilder window = sim.window("Main");
    const std::string windowRef = ref(window.id());
    // The window never answers within any timeout.
    sim.ax().setLatency(window.id(), 1e6);
    for (const double seconds : {0.1, 0.5, 30.0}) {
        const Platform::Stopwatch stopwatch(sim.clock());
        // A silent element still counts as present.
        const auto found = reg().liveAncestor(windowRef, sim.in(seconds));
        ASSERT_TRUE(found);
        EXPECT_EQ(found->ref, windowRef);
        // Within the deadline, and never past the per-element timeout.
        EXPECT_LE(stopwatch.elapsedSeconds(), std::min(seconds, 1.0) + 1e-6)
            << "the liveness check of a silent element, with " << seconds << " s to go";
    }
}

TEST_F(ElementRegistryTest, ClimbingCircularParentLinksEnds) {
    // An app that lists an ancestor among an element's children gives a tree whose links go round.
    SimulatedNodeBuilder window = sim.window("Main");
    SimulatedNodeBuilder group = window.add("AXGroup");
    const std::string windowRef = ref(window.id());
    const std::string groupRef = ref(group.id());
    // A root that is no element of the app, with the window below it.
    reg().storeControlTree(ControlNode{.ref = "e900", .children = {{.ref = windowRef, .type = "group"}}},
                           sim.pid());
    reg().updateControlTree(windowRef,
                            ControlNode{.ref = windowRef,
                                        .type = "group",
                                        .children = {{.ref = groupRef, .children = {{.ref = windowRef}}}}});
    ASSERT_EQ(reg().parentRef(windowRef), groupRef);
    ASSERT_EQ(reg().parentRef(groupRef), windowRef);
    sim.ax().killSubtree(window.id());
    // Both climbs stop on the cycle instead of looping.
    EXPECT_EQ(reg().liveAncestor(groupRef, sim.in(5)), std::nullopt);
    EXPECT_EQ(reg().windowAncestor(groupRef), std::nullopt);
}

// --- Pruning ----------------------------------------------------------------------------------------

class PruningTest : public ElementRegistryTest {
protected:
    // `count` references to buttons of one window, every `deadEvery`-th one dead afterwards (0: none).
    std::vector<std::string> fill(int count, int deadEvery = 0) {
        // Only the buttons get references, not this window.
        SimulatedNodeBuilder window = sim.window("Many");
        std::vector<SimulatedNodeId> ids;
        std::vector<std::string> refs;
        for (int i = 0; i < count; ++i) {
            ids.push_back(window.add("AXButton").id());
            refs.push_back(ref(ids.back()));
        }
        // Kills indices 0, deadEvery, 2·deadEvery…: for 4001 every 100th, that is 0..4000, 41
        // elements.
        for (int i = 0; deadEvery > 0 && i < count; i += deadEvery) {
            sim.ax().killSubtree(ids[i]);
        }
        sim.ax().setCallLogEnabled(false);
        return refs;
    }

    // Role reads made by one snapshot of a tiny other app (its own walk reads no "AXRole" singly).
    std::uint64_t probesOfOneSnapshot() {
        // Pruning probes show up as single attribute reads.
        const std::uint64_t before = sim.ax().callCount(Call::copyAttribute);
        reg().snapshot(tinyPid, 3, 5);
        return sim.ax().callCount(Call::copyAttribute) - before;
    }

    void SetUp() override {
        sim.addApp(tinyPid, "Tiny");
        // A running process, so the tiny app's own references stay live.
        probe->run(tinyPid, 1);
    }

    static constexpr std::int32_t tinyPid = 6000;
};

TEST_F(PruningTest, AtOrBelowTheFloorNothingIsProbedAndTheThresholdFallsBack) {
    // 3999 references to buttons.
    fill(3999);
    // The snapshot adds the tiny app's element: 4000 references, not above the floor.
    EXPECT_EQ(probesOfOneSnapshot(), 0u);
    // A snapshot without a pass resets the threshold to the floor.
    EXPECT_EQ(reg().pruneThreshold(), ElementRegistry::pruneFloor);
}

TEST_F(PruningTest, AFirstPassProbesEverythingAndRaisesTheThresholdWhenLittleIsDead) {
    // Indices 0, 100, … 4000: 41 dead, about 1%.
    const auto refs = fill(4001, 100); // 41 dead: under a tenth
    // Every reference that existed before the snapshot is probed once.
    EXPECT_EQ(probesOfOneSnapshot(), 4001u);
    // 3960 live buttons plus the tiny app's element: 3961.
    EXPECT_EQ(reg().referenceCount(), 4001u - 41u + 1u);
    // The threshold becomes the live count after the pass, 3960, plus 1000.
    EXPECT_EQ(reg().pruneThreshold(), 4001 - 41 + 1000);
    EXPECT_TRUE(reg().resolve(refs[0]).isUnknown());
    EXPECT_TRUE(reg().resolve(refs[1]).isResolved());

    // Within 30 s no pass runs, whatever the size.
    fill(2000);
    sim.clock().advance(30);
    EXPECT_EQ(probesOfOneSnapshot(), 0u);
    sim.clock().advance(0.5);
    // Half a second past the 30 s interval, the pass runs again.
    EXPECT_GT(probesOfOneSnapshot(), 0u);
}

TEST_F(PruningTest, APassThatFindsManyDeadKeepsTheThreshold) {
    // Indices 0, 5, … 4495: 900 dead.
    fill(4500, 5); // 900 dead: a fifth
    EXPECT_EQ(probesOfOneSnapshot(), 4500u);
    // 3600 live buttons plus the tiny app's element.
    EXPECT_EQ(reg().referenceCount(), 3600u + 1u);
    EXPECT_EQ(reg().pruneThreshold(), ElementRegistry::pruneFloor);
    // Back at or below the floor: the next snapshot only resets the threshold.
    sim.clock().advance(60);
    // 3601 references are not above the floor, so no pass runs even after 60 s.
    EXPECT_EQ(probesOfOneSnapshot(), 0u);
}

TEST_F(PruningTest, AShortPassThatProbedUnderHalfLeavesTheThreshold) {
    fill(4100);
    // Every probe costs 0.001 s: the half second runs out after about 500 of 4100.
    sim.ax().setCallCost(0.001);
    const std::uint64_t probed = probesOfOneSnapshot();
    // About 0.5 s / 0.001 s = 500 probes, give or take one at the edge of the deadline.
    EXPECT_GE(probed, 499u);
    EXPECT_LE(probed, 501u);
    // Probing under half the references does not justify raising the threshold.
    EXPECT_EQ(reg().pruneThreshold(), ElementRegistry::pruneFloor);
}

TEST_F(PruningTest, APassDropsTreesAndBaselinesOfEndedApps) {
    // Enough references to start a pass.
    fill(4001);
    SimulatedNodeBuilder gone = sim.addApp(7000, "Gone").add("AXWindow");
    probe->run(7000, 3);
    const std::string goneRef = reg().handle(AXElement(sim.ax(), sim.handle(gone.id())), 7000);
    reg().storeControlTree(ControlNode{.ref = goneRef, .type = "window"}, 7000);
    ASSERT_TRUE(reg().controlNode(goneRef));
    probe->end(7000);
    // This snapshot runs the pass.
    probesOfOneSnapshot();
    EXPECT_EQ(reg().controlNode(goneRef), std::nullopt);
    // Its element was not dead to the accessibility API, so the reference itself stays.
    EXPECT_TRUE(reg().element(goneRef));
}

} // namespace
