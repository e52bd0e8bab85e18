#include "InputKit/KeyMap.h"
#include "InputKit/SyntheticInput.h"
#include "KestrioMCPCore/ToolKit/UntrustedNumeric.h"
#include "Support/InputRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kestrio {
namespace {

using Platform::InputEvent;
using Platform::MouseButton;
using SyntheticKind = ActivityMonitor::SyntheticKind;
namespace Type = Platform::EventType;

constexpr std::uint64_t commandFlag = 0x100000;
constexpr std::uint64_t shiftFlag = 0x20000;

InputEvent fromHIDSource(int type) {
    InputEvent event;
    event.type = type;
    event.sourceState = Platform::EventSourceStateID::hidSystemState;
    return event;
}

InputEvent mouse(int type, double x, double y, std::int64_t clickState = 0,
                 MouseButton button = MouseButton::left) {
    InputEvent event = fromHIDSource(type);
    event.location = {x, y};
    event.button = button;
    event.clickState = clickState;
    return event;
}

InputEvent wheel(std::int32_t dy, std::int32_t dx) {
    InputEvent event = fromHIDSource(Type::scrollWheel);
    event.scrollUnit = Platform::ScrollEventUnit::pixel;
    event.wheelCount = 2;
    event.wheel1 = dy;
    event.wheel2 = dx;
    return event;
}

InputEvent key(int type, std::uint16_t code, std::uint64_t flags, std::u16string unicode = {}) {
    InputEvent event = fromHIDSource(type);
    event.keyCode = code;
    event.flags = flags;
    event.unicodeString = std::move(unicode);
    return event;
}

std::vector<InputEvent> clickPairs(double x, double y, int pairs, MouseButton button = MouseButton::left) {
    const bool right = button == MouseButton::right;
    std::vector<InputEvent> events;
    for (int click = 1; click <= pairs; ++click) {
        events.push_back(mouse(right ? Type::rightMouseDown : Type::leftMouseDown, x, y, click, button));
        events.push_back(mouse(right ? Type::rightMouseUp : Type::leftMouseUp, x, y, click, button));
    }
    return events;
}

std::vector<InputEvent> typed(const std::vector<std::u16string>& characters) {
    std::vector<InputEvent> events;
    for (const std::u16string& character : characters) {
        events.push_back(key(Type::keyDown, 0, 0, character));
        events.push_back(key(Type::keyUp, 0, 0, character));
    }
    return events;
}

// One call of an operation: its Bool result (a count for typing), the events it posted, the activity
// it reported and the virtual time it slept.
struct Gesture {
    const char* name;
    std::function<std::int64_t(SyntheticInput&)> act;
    std::int64_t result;
    std::vector<InputEvent> events;
    SyntheticKind kind;
    double seconds = 0;
};

void expectGesture(const Gesture& gesture, const std::function<void(TestSupport::InputRig&)>& setUp = {}) {
    SCOPED_TRACE(gesture.name);
    TestSupport::InputRig rig;
    if (setUp) {
        setUp(rig);
    }
    EXPECT_EQ(gesture.act(rig.input), gesture.result);
    const auto posted = rig.poster.posted();
    ASSERT_EQ(posted.size(), gesture.events.size());
    for (std::size_t i = 0; i < posted.size(); ++i) {
        SCOPED_TRACE("event " + std::to_string(i));
        EXPECT_EQ(posted[i].tap, Platform::EventTapLocation::hidEventTap);
        EXPECT_EQ(posted[i].event, gesture.events[i]);
    }
    EXPECT_NEAR(rig.elapsed(), gesture.seconds, 1e-9);
    const SyntheticKind other =
        gesture.kind == SyntheticKind::mouse ? SyntheticKind::keyboard : SyntheticKind::mouse;
    EXPECT_TRUE(rig.reported(gesture.kind));
    EXPECT_FALSE(rig.reported(other));
}

TEST(SyntheticInput, EventShapesClickStatesAndPauses) {
    const KeyChord cmdShiftZ = *KeyMap::parse("cmd+shift+z");
    const Gesture gestures[] = {
        {"click", [](auto& in) { return in.click(100.9, -5.5, false, 1); }, true, clickPairs(100.9, -5.5, 1),
         SyntheticKind::mouse},
        {"click count 0", [](auto& in) { return in.click(1, 2, false, 0); }, true, clickPairs(1, 2, 1),
         SyntheticKind::mouse},
        {"click count -2", [](auto& in) { return in.click(1, 2, false, -2); }, true, clickPairs(1, 2, 1),
         SyntheticKind::mouse},
        {"double click", [](auto& in) { return in.click(1, 2, false, 2); }, true, clickPairs(1, 2, 2),
         SyntheticKind::mouse},
        {"five clicks: no upper bound here", [](auto& in) { return in.click(1, 2, false, 5); }, true,
         clickPairs(1, 2, 5), SyntheticKind::mouse},
        {"right click", [](auto& in) { return in.click(7, 8, true, 1); }, true,
         clickPairs(7, 8, 1, MouseButton::right), SyntheticKind::mouse},
        {"scroll down",
         [](auto& in) { return in.scroll(0, -120); },
         true,
         {wheel(-120, 0)},
         SyntheticKind::mouse},
        {"scroll both",
         [](auto& in) { return in.scroll(30, 40); },
         true,
         {wheel(40, 30)},
         SyntheticKind::mouse},
        {"scroll deltas saturate",
         [](auto& in) { return in.scroll(-5'000'000'000, 3'000'000'000); },
         true,
         {wheel(std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min())},
         SyntheticKind::mouse},
        {"scroll 1e300 through the untrusted-number path",
         [](auto& in) {
             return in.scroll(*UntrustedNumeric::toInt(-1e300), *UntrustedNumeric::toInt(1e300));
         },
         true,
         {wheel(std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min())},
         SyntheticKind::mouse},
        {"key chord: modifiers only as flags",
         [&](auto& in) { return in.post(cmdShiftZ); },
         true,
         {key(Type::keyDown, 6, commandFlag | shiftFlag), key(Type::keyUp, 6, commandFlag | shiftFlag)},
         SyntheticKind::keyboard},
        {"move",
         [](auto& in) { return in.move(3.5, 4); },
         true,
         {mouse(Type::mouseMoved, 3.5, 4)},
         SyntheticKind::mouse},
        {"drag, steps 0",
         [](auto& in) { return in.drag(10, 20, 30, 60, 0); },
         true,
         {mouse(Type::leftMouseDown, 10, 20), mouse(Type::leftMouseDragged, 30, 60),
          mouse(Type::leftMouseUp, 30, 60)},
         SyntheticKind::mouse,
         0.01},
        {"drag, steps 1",
         [](auto& in) { return in.drag(10, 20, 30, 60, 1); },
         true,
         {mouse(Type::leftMouseDown, 10, 20), mouse(Type::leftMouseDragged, 30, 60),
          mouse(Type::leftMouseUp, 30, 60)},
         SyntheticKind::mouse,
         0.01},
        {"drag, steps 4",
         [](auto& in) { return in.drag(10, 20, 30, 60, 4); },
         true,
         {mouse(Type::leftMouseDown, 10, 20), mouse(Type::leftMouseDragged, 15, 30),
          mouse(Type::leftMouseDragged, 20, 40), mouse(Type::leftMouseDragged, 25, 50),
          mouse(Type::leftMouseDragged, 30, 60), mouse(Type::leftMouseUp, 30, 60)},
         SyntheticKind::mouse,
         0.04},
        {"drag between the ends of the number line stays finite",
         [](auto& in) { return in.drag(-1.7e308, 1e300, 1.7e308, -1e300, 2); },
         true,
         {mouse(Type::leftMouseDown, -1.7e308, 1e300), mouse(Type::leftMouseDragged, 0, 0),
          mouse(Type::leftMouseDragged, 1.7e308, -1e300), mouse(Type::leftMouseUp, 1.7e308, -1e300)},
         SyntheticKind::mouse,
         0.02},
        {"typing by user-perceived character",
         [](auto& in) { return in.typeUnicode("e\xCC\x81x\xF0\x9F\x91\x8D"); }, 3,
         typed({u"e\u0301", u"x", std::u16string{0xD83D, 0xDC4D}}), SyntheticKind::keyboard, 0.015},
        {"typing empty text", [](auto& in) { return in.typeUnicode(""); }, 0, {}, SyntheticKind::keyboard},
    };
    for (const Gesture& gesture : gestures) {
        expectGesture(gesture);
    }
}

// A reading taken while an operation is still posting (as the deferring wrapper's sampler takes them)
// must see the events posted so far as the system's own, not only those of operations that ended.
TEST(SyntheticInput, LongOperationsReportTheirEventsAsTheyArePosted) {
    const struct {
        const char* name;
        std::function<void(SyntheticInput&)> act;
        SyntheticKind kind;
    } operations[] = {
        {"typing 300 characters for 1.5 s", [](auto& in) { in.typeUnicode(std::string(300, 'x')); },
         SyntheticKind::keyboard},
        {"a drag of 100 steps for 1 s", [](auto& in) { in.drag(0, 0, 100, 100, 100); }, SyntheticKind::mouse},
    };
    for (const auto& operation : operations) {
        SCOPED_TRACE(operation.name);
        TestSupport::InputRig rig;
        std::optional<bool> midway;
        rig.clock->scheduleAfter(0.5, [&] { midway = rig.reported(operation.kind); });
        operation.act(rig.input);
        EXPECT_EQ(midway, true);
    }
}

// A reader's samples, counted, so that another thread can wait until it has sampled again.
class SampleCount {
public:
    void add() {
        {
            std::lock_guard lock(mutex_);
            ++count_;
        }
        changed_.notify_all();
    }
    // Waits until `more` samples were taken after the call; false when none came for a long while.
    bool waitForMore(int more) {
        std::unique_lock lock(mutex_);
        const long target = count_ + more;
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return count_ >= target; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    long count_ = 0;
};

// The window server stamps an event as its delivery begins, and delivery may take a while. Another
// connection reads the monitor all along, mid-delivery included: none of the clicks passes for the
// person's, so the person's idle goes on from the start of the clock (their last event, 1000 s before
// the rig's start) and never restarts from a click.
TEST(SyntheticInput, ClicksNeverPassForThePersonWhileTheyAreDelivered) {
    TestSupport::InputRig rig;
    SampleCount samples;
    const auto sampled = [&](const char* when) {
        if (!samples.waitForMore(2)) {
            ADD_FAILURE() << "the reader took no sample for 30 s " << when;
        }
    };
    rig.poster.deliverWith([&](const InputEvent& event) {
        rig.windowServer->recordEvent(event.type);
        sampled("while an event was delivered");
        rig.clock->advance(0.5);
        sampled("late in a slow delivery");
    });

    std::atomic<bool> posting = true;
    std::vector<std::pair<double, ActivityMonitor::Snapshot>> restarted;
    std::thread reader([&] {
        while (posting) {
            const double at = rig.clock->monotonicNow();
            const ActivityMonitor::Snapshot sample = rig.monitor.snapshot();
            if (sample.userIdleMs < 1'000'000) {
                restarted.emplace_back(at, sample);
            }
            samples.add();
        }
    });
    for (int click = 0; click < 6; ++click) {
        EXPECT_TRUE(rig.input.click(10, 10, false, 1));
        sampled("after a click");
        rig.clock->advance(0.4);
    }
    posting = false;
    reader.join();

    ASSERT_TRUE(restarted.empty()) << restarted.size()
                                   << " samples restarted the person's idle, the first at uptime "
                                   << restarted.front().first << ": "
                                   << restarted.front().second.dictionary().dump();
}

TEST(SyntheticInput, DragOfTwelveStepsGoesAlongTheLineInTwelfths) {
    TestSupport::InputRig rig;
    EXPECT_TRUE(rig.input.drag(0, 0, 120, -24, 12));
    const auto events = rig.poster.postedEvents();
    ASSERT_EQ(events.size(), 14u);
    for (int step = 1; step <= 12; ++step) {
        EXPECT_EQ(events[step], mouse(Type::leftMouseDragged, 10.0 * step, -2.0 * step)) << step;
    }
    EXPECT_EQ(rig.clock->sleepCount(), 12);
    EXPECT_NEAR(rig.elapsed(), 0.12, 1e-9);
}

TEST(SyntheticInput, CreationFailuresPostNothingOfTheGesture) {
    const Gesture gestures[] = {
        {"click: the last up of a double click (creation 4)",
         [](auto& in) { return in.click(1, 2, false, 2); },
         false,
         {},
         SyntheticKind::mouse},
        {"scroll (creation 1)", [](auto& in) { return in.scroll(0, 5); }, false, {}, SyntheticKind::mouse},
        {"move (creation 1)", [](auto& in) { return in.move(1, 2); }, false, {}, SyntheticKind::mouse},
        {"drag: the press (creation 1)",
         [](auto& in) { return in.drag(0, 0, 4, 4, 4); },
         false,
         {},
         SyntheticKind::mouse},
        {"drag: the release (creation 2)",
         [](auto& in) { return in.drag(0, 0, 4, 4, 4); },
         false,
         {},
         SyntheticKind::mouse},
        {"drag: a movement step (creation 4) is skipped",
         [](auto& in) { return in.drag(0, 0, 4, 4, 4); },
         true,
         {mouse(Type::leftMouseDown, 0, 0), mouse(Type::leftMouseDragged, 1, 1),
          mouse(Type::leftMouseDragged, 3, 3), mouse(Type::leftMouseDragged, 4, 4),
          mouse(Type::leftMouseUp, 4, 4)},
         SyntheticKind::mouse,
         0.04},
        {"typing stops at the character whose key-up fails (creation 4)",
         [](auto& in) { return in.typeUnicode("abc"); }, 1, typed({u"a"}), SyntheticKind::keyboard, 0.005},
        {"key chord: the key-down (creation 1)",
         [](auto& in) {
             return in.post(KeyChord{6, commandFlag});
         },
         false,
         {},
         SyntheticKind::keyboard},
    };
    const int failingCreation[] = {4, 1, 1, 1, 2, 4, 4, 1};
    for (std::size_t i = 0; i < std::size(gestures); ++i) {
        expectGesture(gestures[i],
                      [&](TestSupport::InputRig& rig) { rig.poster.failCreationNumber(failingCreation[i]); });
    }
}

TEST(SyntheticInput, FailingKeyUpsPostNoKeyEventAtAll) {
    const Gesture gestures[] = {
        {"key chord",
         [](auto& in) {
             return in.post(KeyChord{6, commandFlag});
         },
         false,
         {},
         SyntheticKind::keyboard},
        {"typing", [](auto& in) { return in.typeUnicode("ab"); }, 0, {}, SyntheticKind::keyboard},
    };
    for (const Gesture& gesture : gestures) {
        expectGesture(gesture, [](TestSupport::InputRig& rig) { rig.poster.failKeyUps(); });
    }
}

TEST(SyntheticInput, EventsGoOutWithoutASourceWhenNoneCanBeMade) {
    TestSupport::InputRig rig;
    rig.poster.failSources();
    EXPECT_TRUE(rig.input.click(5, 6, false, 1));
    const auto events = rig.poster.postedEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].sourceState, std::nullopt);
    EXPECT_EQ(events[0].location, (Platform::Point{5, 6}));
}

TEST(SyntheticInput, EachCallMakesItsOwnSource) {
    TestSupport::InputRig rig;
    rig.input.click(1, 1, false, 3);
    rig.input.typeUnicode("abc");
    EXPECT_EQ(rig.poster.sourcesMade(), 2);
}

TEST(SyntheticInput, TypingHasNoLengthLimit) {
    TestSupport::InputRig rig;
    const std::string text(5000, 'x');
    EXPECT_EQ(rig.input.typeUnicode(text), 5000);
    EXPECT_EQ(rig.poster.posted().size(), 10000u);
    EXPECT_NEAR(rig.elapsed(), 25.0, 1e-6); // 5 ms a character, on virtual time
}

} // namespace
} // namespace kestrio
