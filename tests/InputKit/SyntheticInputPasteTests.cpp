#include "Support/InputRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace kestrio {
namespace {

using ClipboardRestore = PasteOutcome::ClipboardRestore;
using Platform::PasteboardItem;

const std::string plainText(Platform::plainTextPasteboardType);
constexpr const char* concealed = "org.nspasteboard.ConcealedType";
constexpr const char* transient = "org.nspasteboard.TransientType";

const PasteboardItem userText = {{plainText, "the user's text"}};

// A probe that answers true from its `n`th call on, and counts its calls.
struct CountingProbe {
    int answerTrueFrom;
    int calls = 0;
    std::function<bool()> probe() {
        return [this] { return ++calls >= answerTrueFrom; };
    }
};

struct PasteCase {
    const char* name;
    std::vector<PasteboardItem> before;
    std::function<void(TestSupport::InputRig&)> setUp;
    std::optional<int> probeTrueFrom; // none: no probe
    PasteOutcome outcome;
    std::vector<PasteboardItem> after;
    std::vector<std::string> log;
};

TEST(SyntheticInputPaste, EveryRestoreOutcomeAndHold) {
    const auto none = [](TestSupport::InputRig&) {};
    const std::vector<PasteboardItem> external = {{{plainText, "another program's"}}};
    const PasteCase cases[] = {
        {"an empty pasteboard is left empty",
         {},
         none,
         std::nullopt,
         PasteOutcome{true, ClipboardRestore::nothingToRestore, 600},
         {},
         {"clear", "setString typed", "clear"}},
        {"no item list counts as empty",
         {},
         [](auto& rig) { rig.pasteboard.listNoItems(); },
         std::nullopt,
         PasteOutcome{true, ClipboardRestore::nothingToRestore, 600},
         {},
         {"clear", "setString typed", "clear"}},
        {"the user's text comes back after 0.6 s",
         {userText},
         none,
         std::nullopt,
         PasteOutcome{true, ClipboardRestore::restored, 600},
         {userText},
         {"clear", "setString typed", "clear", "writeObjects 1"}},
        {"a marker type without data comes back with empty data",
         {{{plainText, "secret"}, {concealed, std::nullopt}, {transient, ""}}},
         none,
         std::nullopt,
         PasteOutcome{true, ClipboardRestore::restored, 600},
         {{{concealed, ""}, {transient, ""}, {plainText, "secret"}}},
         {"clear", "setString typed", "clear", "writeObjects 1"}},
        {"a promised type without data is left out",
         {{{"image/png", std::nullopt}, {plainText, "caption"}}},
         none,
         std::nullopt,
         PasteOutcome{true, ClipboardRestore::restoredWithoutPromises, 600},
         {{{plainText, "caption"}}},
         {"clear", "setString typed", "clear", "writeObjects 1"}},
        {"an item of nothing but a promise comes back empty, next to the others",
         {{{"image/png", std::nullopt}}, {}, userText},
         none,
         std::nullopt,
         PasteOutcome{true, ClipboardRestore::restoredWithoutPromises, 600},
         {{}, {}, userText},
         {"clear", "setString typed", "clear", "writeObjects 3"}},
        {"a probe true at once ends the hold right after the chord",
         {userText},
         none,
         1,
         PasteOutcome{true, ClipboardRestore::restored, 0},
         {userText},
         {"clear", "setString typed", "clear", "writeObjects 1"}},
        {"a probe true at its fourth call: three polls",
         {userText},
         none,
         4,
         PasteOutcome{true, ClipboardRestore::restored, 150},
         {userText},
         {"clear", "setString typed", "clear", "writeObjects 1"}},
        {"a probe never true: the 2 s limit",
         {userText},
         none,
         1'000'000,
         PasteOutcome{true, ClipboardRestore::restored, 2000},
         {userText},
         {"clear", "setString typed", "clear", "writeObjects 1"}},
        {"another program's write 0.1 s into the hold stands",
         {userText},
         [&](auto& rig) { rig.pasteboard.scheduleExternalWrite(*rig.clock, 0.1, external); },
         std::nullopt,
         PasteOutcome{true, ClipboardRestore::skippedExternalWrite, 100},
         external,
         {"clear", "setString typed", "external write"}},
        {"the write-back is tried a second time at once",
         {userText},
         [](auto& rig) { rig.pasteboard.failObjectWrites(1); },
         std::nullopt,
         PasteOutcome{true, ClipboardRestore::restored, 600},
         {userText},
         {"clear", "setString typed", "clear", "failed writeObjects", "clear", "writeObjects 1"}},
        {"two failed write-backs lose the user's content",
         {userText},
         [](auto& rig) { rig.pasteboard.failObjectWrites(2); },
         std::nullopt,
         PasteOutcome{true, ClipboardRestore::failed, 600},
         {},
         {"clear", "setString typed", "clear", "failed writeObjects", "clear", "failed writeObjects"}},
        {"the text cannot be written: no chord, no hold, the content comes back",
         {userText},
         [](auto& rig) { rig.pasteboard.failStringWrites(1); },
         1'000'000,
         PasteOutcome{false, ClipboardRestore::restored, 0},
         {userText},
         {"clear", "failed setString", "clear", "writeObjects 1"}},
        {"the text cannot be written on an empty pasteboard: cleared once only",
         {},
         [](auto& rig) { rig.pasteboard.failStringWrites(1); },
         std::nullopt,
         PasteOutcome{false, ClipboardRestore::nothingToRestore, 0},
         {},
         {"clear", "failed setString"}},
        {"the text cannot be written and neither can the content",
         {userText},
         [](auto& rig) {
             rig.pasteboard.failStringWrites(1);
             rig.pasteboard.failObjectWrites(2);
         },
         std::nullopt,
         PasteOutcome{false, ClipboardRestore::failed, 0},
         {},
         {"clear", "failed setString", "clear", "failed writeObjects", "clear", "failed writeObjects"}},
        {"the chord cannot be made: no hold, the content comes back",
         {userText},
         [](auto& rig) { rig.poster.failKeyUps(); },
         1'000'000,
         PasteOutcome{false, ClipboardRestore::restored, 0},
         {userText},
         {"clear", "setString typed", "clear", "writeObjects 1"}},
    };
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::InputRig rig;
        rig.pasteboard.writeExternally(c.before);
        c.setUp(rig);
        CountingProbe counting{c.probeTrueFrom.value_or(0)};
        const PasteOutcome outcome = rig.input.paste("typed", c.probeTrueFrom ? counting.probe() : nullptr);
        EXPECT_EQ(outcome.posted, c.outcome.posted);
        EXPECT_EQ(PasteOutcome::rawValue(outcome.clipboardRestore),
                  PasteOutcome::rawValue(c.outcome.clipboardRestore));
        EXPECT_EQ(outcome.heldMs, c.outcome.heldMs);
        EXPECT_EQ(rig.pasteboard.items(), c.after);
        std::vector<std::string> log = rig.pasteboard.log();
        log.erase(log.begin()); // the content set up before the paste
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(rig.poster.posted().size(), c.outcome.posted ? 2u : 0u);
    }
}

TEST(SyntheticInputPaste, TheProbeIsFirstAskedRightAfterCmdV) {
    TestSupport::InputRig rig;
    rig.pasteboard.writeExternally({userText});
    std::vector<PasteboardItem> seenByProbe;
    std::vector<Platform::InputEvent> postedBeforeProbe;
    const auto probe = [&] {
        seenByProbe = rig.pasteboard.items();
        postedBeforeProbe = rig.poster.postedEvents();
        return true;
    };
    const PasteOutcome outcome = rig.input.paste("hello", probe);
    EXPECT_TRUE(outcome.posted);
    EXPECT_EQ(seenByProbe, (std::vector<PasteboardItem>{{{plainText, "hello"}}}));
    ASSERT_EQ(postedBeforeProbe.size(), 2u);
    for (const Platform::InputEvent& event : postedBeforeProbe) {
        EXPECT_EQ(event.keyCode, 9); // v
        EXPECT_EQ(event.flags, 0x100000u);
    }
    EXPECT_EQ(postedBeforeProbe[0].type, Platform::EventType::keyDown);
    EXPECT_EQ(postedBeforeProbe[1].type, Platform::EventType::keyUp);
    EXPECT_TRUE(rig.reported(ActivityMonitor::SyntheticKind::keyboard));
    EXPECT_FALSE(rig.reported(ActivityMonitor::SyntheticKind::mouse));
}

// Two pastes from two threads at once: the second waits for the first to restore, then saves the
// user's content again, not the first paste's text. Were they to overlap, the second would save the
// first one's text and put it back last, or the first would see the second's write and skip its own
// restore.
TEST(SyntheticInputPaste, ConcurrentPastesRunOneAfterTheOther) {
    TestSupport::InputRig rig;
    rig.pasteboard.writeExternally({userText});
    std::atomic<bool> secondStarting = false;
    PasteOutcome second;
    std::thread secondThread;
    const auto firstProbe = [&] {
        if (!secondThread.joinable()) {
            secondThread = std::thread([&] {
                secondStarting = true;
                second = rig.input.paste("second", nullptr);
            });
            while (!secondStarting) {
                std::this_thread::yield();
            }
            // Gives the second paste time to reach the lock; it must wait there.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    };
    const PasteOutcome first = rig.input.paste("first", firstProbe);
    secondThread.join();
    EXPECT_EQ(first.clipboardRestore, ClipboardRestore::restored);
    EXPECT_EQ(second.clipboardRestore, ClipboardRestore::restored);
    EXPECT_EQ(rig.pasteboard.items(), std::vector<PasteboardItem>{userText});
    const std::vector<std::string> expected = {
        "external write",   "clear", "setString first", "clear", "writeObjects 1", "clear",
        "setString second", "clear", "writeObjects 1",
    };
    EXPECT_EQ(rig.pasteboard.log(), expected);
}

} // namespace
} // namespace kestrio
