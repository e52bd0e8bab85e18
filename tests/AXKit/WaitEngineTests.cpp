#include "AXKit/WaitEngine.h"

#include "Support/RegistryFixture.h"
#include "Support/RepeatingChange.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <ostream>

namespace kestrio {

// Readable failures.
static void PrintTo(const WaitEngine::Outcome& o, std::ostream* out) {
    *out << "{satisfied " << o.satisfied << ", waitedMs " << o.waitedMs << ", matchRef "
         << (o.matchRef ? *o.matchRef : "none") << ", inconclusive " << o.lastSearchInconclusive
         << ", unanswered " << o.lastSearchUnanswered << "}";
}

} // namespace kestrio

using namespace kestrio;
using Platform::AXValue;
using Platform::SimulatedAccessibility;
using Platform::SimulatedNodeBuilder;
using Platform::SimulatedNodeId;

namespace {

// What the wait_for tool passes.
constexpr std::int64_t toolPollMs = 150;
constexpr std::int64_t toolDepth = 8;

// One app: a window with an OK button and a status line.
class WaitEngineTest : public ::testing::Test, public TestSupport::RegistryFixture {
public:
    WaitEngineTest() {
        window = sim.window("Main");
        ok = sim.button(window, "OK");
        status = sim.staticText(window, "Idle");
    }

    WaitEngine::Outcome wait(const WaitEngine::Condition& condition, std::int64_t timeoutMs = 5000) {
        return WaitEngine(*registry).wait(sim.pid(), condition, timeoutMs, toolPollMs, toolDepth);
    }

    // A UI change `seconds` after the wait starts.
    void after(double seconds, SimulatedAccessibility::Mutation mutation) const {
        sim.ax().scheduleAfter(seconds, std::move(mutation));
    }
    // Runs `change` every 100 ms from `seconds` on, for ever.
    void every100msFrom(double seconds, std::function<void()> change) const {
        after(seconds, TestSupport::RepeatingChange{std::move(change)});
    }
    // A chain of groups under the window; answers the last, `levels` below the application element.
    SimulatedNodeBuilder chainDownTo(int levels) const {
        SimulatedNodeBuilder node = window;
        for (int level = 2; level <= levels; ++level) {
            node = node.add("AXGroup");
        }
        return node;
    }
    // Groups whose reads take 0.6 s each, and an element after them: a walk or search that has to
    // go through them all runs out of time.
    void slowDown(int groups) const {
        for (int i = 0; i < groups; ++i) {
            sim.ax().setLatency(window.add("AXGroup").id(), 0.6);
        }
        sim.staticText(window, "after the groups");
    }

    SimulatedNodeBuilder window{sim.ax(), 0};
    SimulatedNodeBuilder ok{sim.ax(), 0};
    SimulatedNodeBuilder status{sim.ax(), 0};
};

WaitEngine::Outcome satisfiedAfter(std::int64_t ms, std::optional<std::string> matchRef = std::nullopt) {
    return {
        .satisfied = true, .waitedMs = ms, .matchRef = std::move(matchRef), .lastSearchInconclusive = false};
}
WaitEngine::Outcome timedOutAfter(std::int64_t ms, bool inconclusive = false) {
    return {
        .satisfied = false, .waitedMs = ms, .matchRef = std::nullopt, .lastSearchInconclusive = inconclusive};
}

// --- Idle ------------------------------------------------------------------------------------------

struct IdleCase {
    const char* name;
    std::int64_t idleMs;
    std::int64_t timeoutMs;
    std::function<void(WaitEngineTest&)> meanwhile;
    WaitEngine::Outcome expected;
};

void PrintTo(const IdleCase& c, std::ostream* out) {
    *out << c.name;
}

class IdleWaitTest : public WaitEngineTest, public ::testing::WithParamInterface<IdleCase> {};

TEST_P(IdleWaitTest, HoldsOnceTheStructureRestsForTheIdleWindow) {
    const IdleCase& c = GetParam();
    c.meanwhile(*this);
    EXPECT_EQ(wait(WaitEngine::Idle{c.idleMs}, c.timeoutMs), c.expected);
}

// Polls every 150 ms; the first walk, at the start, counts toward the quiet window.
INSTANTIATE_TEST_SUITE_P(
    Timings, IdleWaitTest,
    ::testing::Values(IdleCase{"NothingChanges", 400, 5000, [](WaitEngineTest&) {}, satisfiedAfter(450)},
                      // Seen at 300 ms; quiet from there.
                      IdleCase{"AChangeRestartsTheQuietWindow", 400, 5000,
                               [](WaitEngineTest& t) {
                                   t.after(0.2,
                                           [&t](SimulatedAccessibility&) { t.sim.button(t.window, "New"); });
                               },
                               satisfiedAfter(750)},
                      IdleCase{"ValuesAreNotWatched", 400, 5000,
                               [](WaitEngineTest& t) {
                                   auto n = std::make_shared<int>(0);
                                   t.every100msFrom(0.05,
                                                    [&t, n] { t.status.value(AXValue::ofInteger(++*n)); });
                               },
                               satisfiedAfter(450)},
                      // Ten levels down, below the idle walks' depth of eight (searches would still see it).
                      IdleCase{"ChangesBelowTheWalkDepthAreNotSeen", 400, 5000,
                               [](WaitEngineTest& t) {
                                   SimulatedNodeBuilder deep = t.chainDownTo(9);
                                   t.after(0.2, [deep](SimulatedAccessibility&) { deep.add("AXButton"); });
                               },
                               satisfiedAfter(450)},
                      // The poll at 1050 ms is the first to find the time up.
                      IdleCase{"NeverQuiet", 400, 1000,
                               [](WaitEngineTest& t) {
                                   t.every100msFrom(0.05, [&t] { t.sim.staticText(t.window, "tick"); });
                               },
                               timedOutAfter(1050)},
                      IdleCase{"NoTime", 400, 0, [](WaitEngineTest&) {}, timedOutAfter(0)},
                      IdleCase{"NoIdleWindow", 0, 5000,
                               [](WaitEngineTest& t) {
                                   t.every100msFrom(0.05, [&t] { t.sim.staticText(t.window, "tick"); });
                               },
                               satisfiedAfter(150)}),
    [](const ::testing::TestParamInfo<IdleCase>& info) { return std::string(info.param.name); });

TEST_F(WaitEngineTest, IdleWithNoTimeWalksOnceAndNeverSleeps) {
    const std::uint64_t batchesBefore = sim.ax().callCount(SimulatedAccessibility::Call::copyMultiple);
    wait(WaitEngine::Idle{400}, 0);
    EXPECT_EQ(sim.clock().sleepCount(), 0);
    EXPECT_GT(sim.ax().callCount(SimulatedAccessibility::Call::copyMultiple), batchesBefore);
}

TEST_F(WaitEngineTest, IdleNeverHoldsWhileWalksRunOutOfTime) {
    slowDown(2);
    const auto outcome = wait(WaitEngine::Idle{400}, 2000);
    EXPECT_FALSE(outcome.satisfied);
    EXPECT_FALSE(outcome.lastSearchInconclusive);
    EXPECT_GE(outcome.waitedMs, 2000);
}

// --- Appears ---------------------------------------------------------------------------------------

TEST_F(WaitEngineTest, AnElementAlreadyThereAppearsAtTheFirstSearchWithItsReference) {
    // Role in any letter case with or without "AX", title by lower-cased containment.
    for (const char* role : {"AXButton", "button", "BUTTON"}) {
        SCOPED_TRACE(role);
        EXPECT_EQ(wait(WaitEngine::Appears{role, "ok"}), satisfiedAfter(0, ref(ok.id())));
    }
    EXPECT_EQ(sim.clock().sleepCount(), 0);
}

TEST_F(WaitEngineTest, WithoutFiltersTheApplicationElementAppears) {
    EXPECT_EQ(wait(WaitEngine::Appears{}), satisfiedAfter(0, registry->handle(sim.appElement(), sim.pid())));
}

TEST_F(WaitEngineTest, AnElementAddedLaterIsFoundAtTheNextSearchAndRegistered) {
    SimulatedNodeId added = 0;
    after(0.5, [&](SimulatedAccessibility&) { added = sim.button(window, "Save").id(); });
    const auto outcome = wait(WaitEngine::Appears{"button", "save"});
    // Searches at 0, 150, 300, 450 and 600 ms.
    ASSERT_TRUE(outcome.matchRef);
    EXPECT_EQ(outcome, satisfiedAfter(600, ref(added)));
    EXPECT_TRUE(registry->resolve(*outcome.matchRef).isResolved());
}

TEST_F(WaitEngineTest, AnElementThatNeverAppearsTimesOutConclusively) {
    EXPECT_EQ(wait(WaitEngine::Appears{"button", "Cancel"}, 1000), timedOutAfter(1050));
}

TEST_F(WaitEngineTest, SearchesGoSixtyFourLevelsDownWhateverTheWalkDepth) {
    chainDownTo(63).add("AXButton").title("Deep");
    chainDownTo(64).add("AXButton").title("Deeper");
    EXPECT_TRUE(wait(WaitEngine::Appears{"button", "deep"}).satisfied);
    EXPECT_FALSE(wait(WaitEngine::Appears{"button", "deeper"}, 300).satisfied);
}

// --- Disappears ------------------------------------------------------------------------------------

TEST_F(WaitEngineTest, DisappearsOnceAWholeTreeSearchFindsNothing) {
    EXPECT_EQ(wait(WaitEngine::Disappears{"button", "Cancel"}), satisfiedAfter(0));

    after(0.4, [this](SimulatedAccessibility& ax) { ax.killSubtree(ok.id()); });
    // Searches at 0, 150, 300 and 450 ms.
    EXPECT_EQ(wait(WaitEngine::Disappears{"button", "OK"}), satisfiedAfter(450));
}

TEST_F(WaitEngineTest, AnElementThatStaysTimesOutConclusively) {
    EXPECT_EQ(wait(WaitEngine::Disappears{"button", "OK"}, 1000), timedOutAfter(1050, false));
}

TEST_F(WaitEngineTest, ASearchThatCannotCoverTheTreeLeavesAbsenceUnconfirmed) {
    // Every search runs out of its two seconds among the slow groups.
    slowDown(6);
    const auto outcome = wait(WaitEngine::Disappears{"button", "Cancel"}, 1000);
    EXPECT_FALSE(outcome.satisfied);
    EXPECT_TRUE(outcome.lastSearchInconclusive);
    // One full search budget past the timeout, plus its last element read and the pause.
    EXPECT_GE(outcome.waitedMs, 2000);
    EXPECT_LE(outcome.waitedMs, 2000 + 600 + 150);

    // Appears searches get only the time left, at least 0.2 s: they end near the timeout.
    const auto appears = wait(WaitEngine::Appears{"button", "Cancel"}, 1000);
    EXPECT_EQ(appears.satisfied, false);
    EXPECT_FALSE(appears.lastSearchInconclusive);
    EXPECT_LE(appears.waitedMs, 1000 + 600 + 150);
}

TEST_F(WaitEngineTest, AnElementWithChildrenSixtyFourLevelsDownLeavesAbsenceUnconfirmed) {
    chainDownTo(64).add("AXStaticText");
    EXPECT_EQ(wait(WaitEngine::Disappears{"button", "Cancel"}, 1000), timedOutAfter(1050, true));
}

// --- Edges -----------------------------------------------------------------------------------------

TEST_F(WaitEngineTest, SearchConditionsWithNoTimeAnswerAtOnceWithoutSearching) {
    const std::uint64_t callsBefore = sim.ax().totalCalls();
    EXPECT_EQ(wait(WaitEngine::Appears{"button", "OK"}, 0), timedOutAfter(0));
    EXPECT_EQ(wait(WaitEngine::Disappears{"button", "OK"}, -1), timedOutAfter(0));
    EXPECT_EQ(sim.ax().totalCalls(), callsBefore);
}

TEST_F(WaitEngineTest, AnEndedProcessIsIdleHasNothingAppearAndEverythingDisappear) {
    probe->end(sim.pid());
    sim.ax().processEnded(sim.pid());
    EXPECT_EQ(wait(WaitEngine::Idle{400}), satisfiedAfter(450));
    EXPECT_EQ(wait(WaitEngine::Appears{"button", "OK"}, 1000), timedOutAfter(1050));
    EXPECT_EQ(wait(WaitEngine::Disappears{"button", "OK"}), satisfiedAfter(0));
}

TEST_F(WaitEngineTest, SilenceIsNoDisappearanceWhetherTheAppOrOnlyTheWindowStopsAnswering) {
    // The window holding the button falls silent while its app answers: each search costs the
    // window's two timeouts of a second and proves nothing, so the wait runs to its timeout.
    sim.ax().setLatency(window.id(), 1e6);
    EXPECT_EQ(wait(WaitEngine::Disappears{"button", "OK"}, 3000), timedOutAfter(4300, true));

    // The whole app: its application element costs two timeouts, not one per attribute.
    TestSupport::stopAnswering(sim.ax(), sim.pid());
    EXPECT_EQ(wait(WaitEngine::Disappears{"button", "OK"}, 3000), timedOutAfter(4300, true));
}

TEST_F(WaitEngineTest, ANonPositivePidIsNeverProbed) {
    for (const std::int32_t pid : {0, -1}) {
        WaitEngine engine(*registry);
        engine.wait(pid, WaitEngine::Appears{}, 300, toolPollMs, toolDepth);
        engine.wait(pid, WaitEngine::Disappears{"button", "OK"}, 300, toolPollMs, toolDepth);
        engine.wait(pid, WaitEngine::Idle{100}, 300, toolPollMs, toolDepth);
    }
    EXPECT_EQ(probe->probesOfNonPositivePids, 0);
}

} // namespace
