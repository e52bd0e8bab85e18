#include "KestrioMCPCore/Activity/ActivityMonitor.h"
#include "Platform/Simulated/FakeClock.h"
#include "Support/FakeWindowServer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

namespace kestrio {
namespace {

using Platform::EventType::flagsChanged;
using Platform::EventType::keyDown;
using Platform::EventType::keyUp;
using Platform::EventType::leftMouseDown;
using Platform::EventType::mouseMoved;
using Platform::EventType::scrollWheel;
using TestSupport::FakeWindowServer;

class ActivityMonitorTest : public ::testing::Test {
protected:
    std::shared_ptr<Platform::FakeClock> clock = std::make_shared<Platform::FakeClock>(100.0);
    std::shared_ptr<FakeWindowServer> source = std::make_shared<FakeWindowServer>();
    ActivityMonitor monitor{source, clock};

    // Reads at uptime `at`, with the newest mouse event `mouseIdle` seconds old.
    ActivityMonitor::Snapshot readMouseAt(double at, double mouseIdle) {
        clock->advance(at - clock->monotonicNow());
        source->setIdle(mouseMoved, mouseIdle);
        return monitor.snapshot();
    }
};

TEST_F(ActivityMonitorTest, GroupsTakeTheSmallestIdleOfTheirEventTypes) {
    source->setIdle({{mouseMoved, 7}, {leftMouseDown, 3}, {scrollWheel, 5}, {keyDown, 9}, {flagsChanged, 4}});
    EXPECT_DOUBLE_EQ(monitor.mouseIdleSeconds(), 3);
    EXPECT_DOUBLE_EQ(monitor.keyboardIdleSeconds(), 4);
    EXPECT_DOUBLE_EQ(monitor.combinedIdleSeconds(), 3);
}

TEST_F(ActivityMonitorTest, KeyUpAloneDoesNotCountAsKeyboardActivity) {
    source->setIdle({{keyUp, 0.5}, {keyDown, 60}, {flagsChanged, 80}});
    EXPECT_DOUBLE_EQ(monitor.keyboardIdleSeconds(), 60);
    source->setIdle(flagsChanged, 0.5); // a modifier press does
    EXPECT_DOUBLE_EQ(monitor.keyboardIdleSeconds(), 0.5);
}

TEST_F(ActivityMonitorTest, WithoutSyntheticInputUserIdleIsTheCombinedIdle) {
    source->setIdle({{mouseMoved, 12.5}, {keyDown, 4.25}});
    const auto snapshot = monitor.snapshot();
    EXPECT_EQ(snapshot, (ActivityMonitor::Snapshot{12500, 4250, 4250, 4250, false}));
}

// The masking rule around the system's own posting at uptime 100.0: a newest mouse event read as 0.1 s
// old lies within 0.3 s of the posting when read at 100.25 (|0.25 - 0.1| = 0.15), not at 100.45 (0.35).
struct MaskCase {
    const char* name;
    std::optional<double> userEventAt; // a user mouse event seen at this uptime by an earlier reading
    double readAt;
    std::int64_t userIdleMs;
    bool masked;
};

TEST_F(ActivityMonitorTest, OwnInputIsMaskedWithinThreeTenthsOfASecond) {
    const MaskCase cases[] = {
        {"masked, measured from the user's last event", 90.0, 100.25, 10250, true},
        {"masked, measured from the user's last event before the monitor was made", std::nullopt, 100.25,
         25250, true},
        {"too far from the posting: the user's own", 90.0, 100.45, 100, false},
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto clockHere = std::make_shared<Platform::FakeClock>(80.0);
        auto sourceHere = std::make_shared<FakeWindowServer>();
        sourceHere->setIdle(mouseMoved, 5); // the user's last event before the monitor, at 75.0
        ActivityMonitor fresh(sourceHere, clockHere);
        if (c.userEventAt) {
            clockHere->advance(*c.userEventAt + 1 - clockHere->monotonicNow());
            sourceHere->setIdle(mouseMoved, 1); // read one second after the user's event
            fresh.snapshot();
        }
        clockHere->advance(100.0 - clockHere->monotonicNow());
        fresh.noteSyntheticInput(ActivityMonitor::SyntheticKind::mouse);
        clockHere->advance(c.readAt - 100.0);
        sourceHere->setIdle(mouseMoved, 0.1);
        const auto snapshot = fresh.snapshot();
        EXPECT_EQ(snapshot.mouseIdleMs, 100);
        EXPECT_EQ(snapshot.combinedIdleMs, 100);
        EXPECT_EQ(snapshot.userIdleMs, c.userIdleMs);
        EXPECT_EQ(snapshot.mayReflectOwnInput, c.masked);
        EXPECT_GE(snapshot.userIdleMs, snapshot.combinedIdleMs);
    }
}

TEST_F(ActivityMonitorTest, UnmaskedReadingMovesTheUserEventTimeForward) {
    monitor.noteSyntheticInput(ActivityMonitor::SyntheticKind::mouse); // at 100.0
    EXPECT_FALSE(readMouseAt(100.5, 0.125).mayReflectOwnInput); // the user's event at 100.375 is recorded
    clock->advance(105.0 - 100.5);
    monitor.noteSyntheticInput(ActivityMonitor::SyntheticKind::mouse);
    const auto masked = readMouseAt(105.125, 0.125); // newest event at 105.0: the system's own
    EXPECT_TRUE(masked.mayReflectOwnInput);
    EXPECT_EQ(masked.mouseIdleMs, 125);
    EXPECT_EQ(masked.userIdleMs, 4750); // 105.125 - 100.375
}

// The window server stamps an event as its delivery begins, which may be long before posting returns.
// A script on a window server that counts idle time from the events it stamps; the person was last
// there at the clock's start, so a masked reading at uptime N answers N. Two connections may post at
// once, each one posting at a time.
struct PostingScript {
    std::shared_ptr<Platform::FakeClock> clock = std::make_shared<Platform::FakeClock>(80.0);
    std::shared_ptr<FakeWindowServer> server = std::make_shared<FakeWindowServer>(clock);
    ActivityMonitor monitor{server, clock};
    std::array<std::optional<ActivityMonitor::SyntheticPosting>, 2> postings;

    void at(double uptime) { clock->advance(uptime - clock->monotonicNow()); }
    void begin(int connection = 0) {
        postings[connection].emplace(monitor, ActivityMonitor::SyntheticKind::mouse);
    }
    void end(int connection = 0) { postings[connection].reset(); }
    void stamp(int eventType) { server->recordEvent(eventType); }
};

TEST(ActivityMonitorPostingTest, AnEventIsTheSystemsOwnFromTheStartOfItsPosting) {
    const struct {
        const char* name;
        std::function<void(PostingScript&)> script;
        bool masked;
        std::int64_t userIdleMs;
    } cases[] = {
        {"read while the event is delivered",
         [](auto& s) {
             s.at(100), s.begin(), s.stamp(leftMouseDown);
             s.at(100.5);
         },
         true, 100'500},
        {"read after a delivery of 2 s",
         [](auto& s) {
             s.at(100), s.begin(), s.stamp(leftMouseDown);
             s.at(102), s.end();
             s.at(102.1);
         },
         true, 102'100},
        {"the operation's note at its end keeps the whole delivery covered",
         [](auto& s) {
             s.at(100), s.begin(), s.stamp(leftMouseDown);
             s.at(102), s.end(), s.monitor.noteSyntheticInput(ActivityMonitor::SyntheticKind::mouse);
             s.at(102.1);
         },
         true, 102'100},
        {"the next posting has begun, its event not stamped yet",
         [](auto& s) {
             s.at(100), s.begin(), s.stamp(leftMouseDown), s.end();
             s.at(100.4), s.begin();
             s.at(100.45);
         },
         true, 100'450},
        {"the person's event after a posting ended",
         [](auto& s) {
             s.at(100), s.begin(), s.stamp(leftMouseDown), s.end();
             s.at(100.5), s.stamp(mouseMoved);
             s.at(100.75);
         },
         false, 250},
        // The second connection's posting, begun before the first one's ended, reaches back no further
        // than its own start: the event is judged as if that posting were not under way, by the newest
        // stretch of postings that ended.
        {"the person's event before the posting under way began, with postings overlapping since",
         [](auto& s) {
             s.at(100), s.begin(0), s.stamp(leftMouseDown);
             s.at(100.5), s.stamp(mouseMoved);
             s.at(100.9), s.begin(1);
             s.at(101), s.end(0);
             s.at(101.5), s.begin(0);
             s.at(101.6), s.end(0);
             s.at(101.7);
         },
         false, 1200},
        {"the person's event half a second before a posting began",
         [](auto& s) {
             s.at(99.5), s.stamp(mouseMoved);
             s.at(100), s.begin();
             s.at(100.125);
         },
         false, 625},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PostingScript script;
        c.script(script);
        const ActivityMonitor::Snapshot snapshot = script.monitor.snapshot();
        EXPECT_EQ(snapshot.mayReflectOwnInput, c.masked);
        EXPECT_EQ(snapshot.userIdleMs, c.userIdleMs);
    }
}

TEST_F(ActivityMonitorTest, MaskingIsPerGroup) {
    monitor.noteSyntheticInput(ActivityMonitor::SyntheticKind::keyboard);
    clock->advance(0.1);
    source->setIdle({{mouseMoved, 0.1}, {keyDown, 0.1}});
    const auto snapshot = monitor.snapshot();
    EXPECT_TRUE(snapshot.mayReflectOwnInput);
    EXPECT_EQ(snapshot.userIdleMs, 100); // the mouse is the user's
    EXPECT_DOUBLE_EQ(monitor.userIdleSeconds(), 0.1);
}

TEST_F(ActivityMonitorTest, BrokenIdleSourceNeverBreaksTheSnapshot) {
    const double inf = std::numeric_limits<double>::infinity();
    for (const double broken : {std::nan(""), 1e300, inf, -inf, -1e300}) {
        SCOPED_TRACE(broken);
        source->setIdle({{keyDown, broken}, {flagsChanged, broken}});
        source->setIdleOtherwise(broken);
        const auto dictionary = monitor.snapshot().dictionary();
        EXPECT_TRUE(dictionary["userIdleMs"].is_number_integer());
        EXPECT_TRUE(dictionary["combinedIdleMs"].is_number_integer());
    }
    source->setIdleOtherwise(1e300);
    EXPECT_EQ(monitor.snapshot().mouseIdleMs, std::numeric_limits<std::int64_t>::max());
    source->setIdleOtherwise(std::nan(""));
    EXPECT_EQ(monitor.snapshot().mouseIdleMs, 0);
}

TEST_F(ActivityMonitorTest, WithoutAnIdleSourceEveryReadingIsZero) {
    ActivityMonitor blind(nullptr, clock);
    EXPECT_EQ(blind.snapshot(), (ActivityMonitor::Snapshot{0, 0, 0, 0, false}));
}

} // namespace
} // namespace kestrio
