#include "AXKit/SettleEngine.h"

#include "Platform/Deadline.h"
#include "Support/RegistryFixture.h"
#include "Support/RepeatingChange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <thread>

using namespace kestrio;
using Platform::AXValue;
using Platform::SimulatedAccessibility;
using Platform::SimulatedNodeBuilder;

namespace {

// What every caller passes.
constexpr std::int64_t standardDepth = 4;
constexpr QuiescenceConfig standardConfig{.idleMs = 400, .capMs = 3000, .firstChangeMs = 3000};
constexpr std::int64_t standardPollMs = 100;

// One app: a window holding a button, a text field and a status line.
class SettleEngineTest : public ::testing::Test, public TestSupport::RegistryFixture {
public:
    SettleEngineTest() {
        window = sim.window("Main");
        go = sim.button(window, "Go");
        field = sim.textField(window, "draft");
        status = sim.staticText(window, "Idle");
        deep = window.add("AXGroup").add("AXGroup").add("AXGroup").add("AXGroup");
    }

    SettleEngine::SettleOutcome settle(const std::function<void()>& action,
                                       const QuiescenceConfig& config = standardConfig) {
        return SettleEngine(*registry).actAndSettle(sim.pid(), standardDepth, config, standardPollMs, action);
    }

    // A UI change that shows `seconds` after the action.
    void after(double seconds, SimulatedAccessibility::Mutation mutation) const {
        sim.ax().scheduleAfter(seconds, std::move(mutation));
    }
    void addButtonAfter(double seconds, std::string title) {
        after(seconds, [this, title](SimulatedAccessibility&) { sim.button(window, title); });
    }
    // A new element every 100 ms, for ever: the structure never rests.
    void keepAddingFrom(double seconds) {
        after(seconds, TestSupport::RepeatingChange{[this] { sim.staticText(window, "tick"); }});
    }
    // Two groups whose reads take 0.6 s each, with an element after them: any walk that reaches
    // them runs past one second.
    void slowDown() {
        for (int i = 0; i < 2; ++i) {
            slowGroups.push_back(window.add("AXGroup").id());
            sim.ax().setLatency(slowGroups.back(), 0.6);
        }
        sim.staticText(window, "after the groups");
    }
    void speedUp() {
        for (const Platform::SimulatedNodeId group : slowGroups) {
            sim.ax().setLatency(group, 0);
        }
    }

    SimulatedNodeBuilder window{sim.ax(), 0};
    SimulatedNodeBuilder go{sim.ax(), 0};
    SimulatedNodeBuilder field{sim.ax(), 0};
    SimulatedNodeBuilder status{sim.ax(), 0};
    // Five levels below the application element, one past the depth every caller passes: a child
    // added here changes nothing a walk to that depth sees (the group's own child count is not read).
    SimulatedNodeBuilder deep{sim.ax(), 0};
    std::vector<Platform::SimulatedNodeId> slowGroups;
};

// --- When the wait ends ----------------------------------------------------------------------------

struct TimingCase {
    const char* name;
    QuiescenceConfig config;
    // Schedules the app's reaction; runs as the action.
    std::function<void(SettleEngineTest&)> react;
    bool quiesced;
    std::int64_t settledAfterMs;
};

void PrintTo(const TimingCase& c, std::ostream* out) {
    *out << c.name;
}

class SettleTimingTest : public SettleEngineTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(SettleTimingTest, EndsAtTheFirstChangeWindowTheQuietWindowOrTheCap) {
    const TimingCase& c = GetParam();
    const auto outcome = settle([&] { c.react(*this); }, c.config);
    EXPECT_EQ(outcome.quiesced, c.quiesced);
    EXPECT_EQ(outcome.settledAfterMs, c.settledAfterMs);
    EXPECT_FALSE(outcome.diffPartial);
}

// Polls every 100 ms after the action; a change scheduled between two polls is seen at the later one.
INSTANTIATE_TEST_SUITE_P(
    Timings, SettleTimingTest,
    ::testing::Values(
        TimingCase{"NothingChanges", standardConfig, [](SettleEngineTest&) {}, true, 3000},
        // Seen at 300 ms, quiet 400 ms later.
        TimingCase{"ChangeThenQuiet", standardConfig,
                   [](SettleEngineTest& t) { t.addButtonAfter(0.25, "New"); }, true, 700},
        // The second change, seen at 600 ms, restarts the quiet window.
        TimingCase{"TwoChanges", standardConfig,
                   [](SettleEngineTest& t) {
                       t.addButtonAfter(0.25, "New");
                       t.addButtonAfter(0.55, "Newer");
                   },
                   true, 1000},
        // A value change ends the wait for a first change but is invisible to the wait for quiet.
        TimingCase{"ValueOnly", standardConfig,
                   [](SettleEngineTest& t) {
                       t.after(0.15,
                               [&t](SimulatedAccessibility&) { t.status.value(AXValue::ofText("Busy")); });
                   },
                   true, 600},
        // Seen at 100 ms; the cap counts from there.
        TimingCase{"NeverQuiet", standardConfig, [](SettleEngineTest& t) { t.keepAddingFrom(0.05); }, false,
                   3100},
        TimingCase{"ChangeBelowTheDepthLimit", standardConfig,
                   [](SettleEngineTest& t) {
                       t.after(0.15, [&t](SimulatedAccessibility&) { t.deep.add("AXButton"); });
                   },
                   true, 3000},
        TimingCase{"NoFirstChangeWindow",
                   {.idleMs = 400, .capMs = 3000, .firstChangeMs = 0},
                   [](SettleEngineTest&) {},
                   true,
                   0},
        // Quiet at the first poll of the second wait.
        TimingCase{"NoQuietWindow",
                   {.idleMs = 0, .capMs = 3000, .firstChangeMs = 3000},
                   [](SettleEngineTest& t) { t.keepAddingFrom(0.05); },
                   true,
                   200},
        // The cap is over before the second wait polls.
        TimingCase{"NoCap",
                   {.idleMs = 400, .capMs = 0, .firstChangeMs = 3000},
                   [](SettleEngineTest& t) { t.addButtonAfter(0.05, "New"); },
                   false,
                   100}),
    [](const ::testing::TestParamInfo<TimingCase>& info) { return std::string(info.param.name); });

TEST_F(SettleEngineTest, NoFirstChangeWindowMeansNoPoll) {
    const int sleepsBefore = sim.clock().sleepCount();
    settle([] {}, {.idleMs = 400, .capMs = 3000, .firstChangeMs = -5});
    EXPECT_EQ(sim.clock().sleepCount(), sleepsBefore);
}

// --- What is reported ------------------------------------------------------------------------------

TEST_F(SettleEngineTest, TheDiffComparesBeforeTheActionWithAfterTheWaitByReference) {
    const std::string goRef = ref(go.id());
    int actions = 0;
    std::thread::id actionThread;
    const auto outcome = settle([&] {
        ++actions;
        actionThread = std::this_thread::get_id();
        sim.ax().killSubtree(go.id());
        field.value(AXValue::ofText("final"), true);
        after(0.25, [this](SimulatedAccessibility&) { sim.button(window, "Done"); });
    });

    EXPECT_EQ(actions, 1);
    EXPECT_EQ(actionThread, std::this_thread::get_id());
    EXPECT_TRUE(outcome.quiesced);
    EXPECT_FALSE(outcome.diffPartial);
    EXPECT_EQ(outcome.diff.removed, std::vector<std::string>{goRef});
    ASSERT_EQ(outcome.diff.changed.size(), 1u);
    EXPECT_EQ(outcome.diff.changed[0].ref, ref(field.id()));
    ASSERT_EQ(outcome.diff.added.size(), 1u);
    EXPECT_NE(outcome.diff.added[0].find("Done"), std::string::npos);
}

TEST_F(SettleEngineTest, SettledTimeRunsFromTheEndOfTheActionThroughTheSecondSnapshot) {
    // Every exchange costs time, so both snapshots and every walk take some.
    sim.ax().setCallCost(0.01);
    std::optional<Platform::Stopwatch> sinceActionEnd;
    const auto outcome = settle([&] {
        sim.clock().advance(5);
        status.value(AXValue::ofText("Busy"));
        sinceActionEnd.emplace(sim.clock());
    });
    EXPECT_TRUE(outcome.quiesced);
    EXPECT_EQ(outcome.settledAfterMs, sinceActionEnd->elapsedMs());
}

TEST_F(SettleEngineTest, APartialSnapshotLeavesRemovalsOut) {
    // Each element costs 1.8 s or more to snapshot: the ten-second walk before the action reaches the
    // button but not the deep groups after it. The signature walk before the action is cut short too.
    sim.ax().setCallCost(0.9);
    const auto outcome = settle([&] {
        sim.ax().setCallCost(0);
        sim.ax().killSubtree(go.id());
        sim.button(window, "Done");
    });
    EXPECT_TRUE(outcome.diffPartial);
    EXPECT_TRUE(outcome.diff.removed.empty());
    EXPECT_TRUE(std::any_of(outcome.diff.added.begin(), outcome.diff.added.end(),
                            [](const std::string& line) { return line.find("Done") != std::string::npos; }));
}

TEST_F(SettleEngineTest, AnAppThatStopsAnsweringAfterTheActionIsPartialNotEmptied) {
    const auto outcome = settle([&] { TestSupport::stopAnswering(sim.ax(), sim.pid()); });
    EXPECT_TRUE(outcome.diffPartial);
    // Neither the window nor anything in it is gone, and the unread application keeps its title.
    EXPECT_TRUE(outcome.diff.isEmpty());
}

// --- Walks that run out of time --------------------------------------------------------------------

TEST_F(SettleEngineTest, WithoutABaselineTheWaitForQuietStartsRightAfterTheAction) {
    // The one-second baseline walk is cut short, so there is nothing to measure a first change
    // against. The app then speeds up and nothing changes: quiet 400 ms after the action instead of
    // three seconds of waiting for a change.
    slowDown();
    const auto outcome = settle([&] { speedUp(); });
    EXPECT_TRUE(outcome.quiesced);
    EXPECT_EQ(outcome.settledAfterMs, 400);
}

TEST_F(SettleEngineTest, WalksThatNeverFinishEndAtTheCapUnquiesced) {
    slowDown();
    const auto outcome = settle([] {});
    EXPECT_FALSE(outcome.quiesced);
    // The first walk of the wait for quiet, the cap, one more poll with its walk and the second
    // snapshot (the groups' two reads each), no more.
    EXPECT_GE(outcome.settledAfterMs, 3000);
    EXPECT_LE(outcome.settledAfterMs, 1200 + 3000 + 100 + 1200 + 2400);
}

TEST_F(SettleEngineTest, ANonPositivePidIsNeverProbed) {
    for (const std::int32_t pid : {0, -1}) {
        SettleEngine(*registry).actAndSettle(pid, standardDepth, standardConfig, standardPollMs, [] {});
    }
    EXPECT_EQ(probe->probesOfNonPositivePids, 0);
}

TEST(SettleEngineWithoutAccessibility, AnUnreadableAppCountsAsQuiet) {
    TestSupport::SimulatedAppBuilder sim;
    ElementRegistry registry(TestSupport::TestPlatform(sim.sharedClock()).services());
    int actions = 0;
    const auto outcome = SettleEngine(registry).actAndSettle(sim.pid(), standardDepth, standardConfig,
                                                             standardPollMs, [&] { ++actions; });
    EXPECT_EQ(actions, 1);
    EXPECT_TRUE(outcome.quiesced);
    EXPECT_EQ(outcome.settledAfterMs, 3000);
    EXPECT_TRUE(outcome.diff.isEmpty());
}

} // namespace
