/*
 * Tests the click and type callbacks that InputCallbacks builds over an InputRig's synthetic input
 * and event poster. They check the posted events and what each callback reports: success of a
 * click, characters typed, a paste's outcome, failure when posting fails, and unposted results for
 * a null input.
 */
#include "HostKit/InputCallbacks.h"
#include "Support/InputRig.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

using ClipboardRestore = PasteOutcome::ClipboardRestore;

class InputCallbacksTest : public ::testing::Test {
protected:
    // A non-owning shared_ptr: aliasing an empty owner to &rig.input means the callbacks never
    // delete the rig's member.
    std::shared_ptr<SyntheticInput> input() { return {std::shared_ptr<void>(), &rig.input}; }

    TestSupport::InputRig rig;
};

TEST_F(InputCallbacksTest, TheClickIsALeftClickCountedAsAsked) {
    // A double click at (12.5, 40) posts four events: the first is a left mouse down at that point
    // and the last carries clickState 2.
    EXPECT_TRUE(InputCallbacks::click(input())(12.5, 40, 2));
    const auto events = rig.poster.postedEvents();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].type, Platform::EventType::leftMouseDown);
    EXPECT_EQ(events[0].location, (Platform::Point{12.5, 40}));
    EXPECT_EQ(events[3].clickState, 2);
    // Failing one event's creation makes the click report false, as a null input does.
    rig.poster.failCreationNumber(1);
    EXPECT_FALSE(InputCallbacks::click(input())(1, 2, 1));
    EXPECT_FALSE(InputCallbacks::click(nullptr)(1, 2, 1));
}

// Keystrokes count user-perceived characters, however the text composes them.
TEST_F(InputCallbacksTest, TypingReportsDeliveryWhenEveryCharacterWasTyped) {
    const InputCallbacks::Type type = InputCallbacks::type(input());
    // Both spellings, one with a precomposed é and one with e plus a combining acute, must count 5
    // characters.
    for (const char* word : {"h\u00e9llo", "he\u0301llo"}) {
        SCOPED_TRACE(word);
        const TypeOutcome outcome = type(word, false, [] { return true; });
        EXPECT_TRUE(outcome.posted);
        EXPECT_EQ(outcome.typedCharacters, 5);
        EXPECT_FALSE(outcome.paste);
    }
    // With key-ups failing, typing reports itself not posted with zero characters, and the third
    // argument can be an empty function.
    rig.poster.failKeyUps();
    const TypeOutcome failed = type("abc", false, {});
    EXPECT_FALSE(failed.posted);
    EXPECT_EQ(failed.typedCharacters, 0);
    EXPECT_FALSE(failed.paste);

    const TypeOutcome unposted = InputCallbacks::type(nullptr)("abc", false, {});
    EXPECT_FALSE(unposted.posted);
    EXPECT_EQ(unposted.typedCharacters, 0);
}

TEST_F(InputCallbacksTest, APasteReportsItsOutcomeAndNoCharacterCount) {
    int probes = 0;
    // The probe returns true only on its first call; probes == 1 shows the paste calls it exactly
    // once.
    const TypeOutcome outcome = InputCallbacks::type(input())("pasted", true, [&] { return ++probes == 1; });
    EXPECT_TRUE(outcome.posted);
    // A paste leaves typedCharacters unset and reports through `paste` instead, here with nothing
    // to restore on the clipboard.
    EXPECT_FALSE(outcome.typedCharacters);
    ASSERT_TRUE(outcome.paste);
    EXPECT_TRUE(outcome.paste->posted);
    EXPECT_EQ(outcome.paste->clipboardRestore, ClipboardRestore::nothingToRestore);
    EXPECT_EQ(probes, 1);

    const TypeOutcome unposted = InputCallbacks::type(nullptr)("pasted", true, {});
    EXPECT_FALSE(unposted.posted);
    EXPECT_FALSE(unposted.typedCharacters);
    EXPECT_FALSE(unposted.paste);
}

} // namespace
} // namespace kestrio
