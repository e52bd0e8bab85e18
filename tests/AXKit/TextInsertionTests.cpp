/*
 * Checks the editable-text helpers against a simulated desktop: inserting text at the selection,
 * deciding whether an element takes text input, and watching a field's value against a baseline
 * text. Each case builds a fresh field in the launched app, acts on it through an AXElement, and
 * reads the value and selected range back. The value watchers run on the fixture's virtual clock,
 * so their polling windows are measured exactly rather than waited out.
 */
#include "AXKit/TextInsertion.h"

#include "Support/AXToolFixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace kestrio {
namespace {

using Platform::AXError;
using Platform::AXRange;
using Platform::AXValue;
using TestSupport::AXToolFixture;

TEST(TextInsertion, InsertsAtTheSelectionOnlyWhereTheSelectionIsSettableAndSound) {
    const AXToolFixture fixture;
    const auto app = fixture.launch("Editor");
    // Location 1 plus this length overflows a signed 64-bit sum, so the "overflowing" case shows
    // the end of the range is checked rather than wrapped.
    constexpr std::int64_t huge = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* name;
        AXRange selection;
        bool selectionSettable;
        bool inserted;
        const char* after;
        AXRange caret;
    };
    // Worked example: selection {1, 2} on "hello" covers "el", which "XY" replaces to give "hXYlo"
    // and a caret at 1 + 2 = 3 of length 0; at the caret {5, 0} the text grows to "helloXY" and
    // the caret lands at 7. Case "beyond the characters" ends at 4 + 2 = 6, past the 5 characters.
    const Case cases[] = {
        {"replaces the selection", {1, 2}, true, true, "hXYlo", {3, 0}},
        {"inserts at the caret", {5, 0}, true, true, "helloXY", {7, 0}},
        {"not settable", {1, 2}, false, false, "hello", {1, 2}},
        {"negative location", {-1, 0}, true, false, "hello", {-1, 0}},
        {"negative length", {0, -1}, true, false, "hello", {0, -1}},
        {"overflowing", {1, huge}, true, false, "hello", {1, huge}},
        {"beyond the characters", {4, 2}, true, false, "hello", {4, 2}},
    };
    for (const Case& c : cases) {
        Platform::SimulatedNodeBuilder field = app.window.add("AXTextField").editableText("hello");
        field.attribute("AXSelectedTextRange", AXValue::ofRange(c.selection), true);
        // Stored rather than derived, so the desktop never reads text through an unsound range.
        if (c.selectionSettable) {
            field.attribute("AXSelectedText", AXValue::ofText(""), true);
        } else {
            // An unreadable selected text stands for a field whose selection cannot take text; the
            // case expects the insertion refused.
            field.error("AXSelectedText", AXError::noValue);
        }
        const AXElement element = fixture.element(field.id());
        // Every refused case leaves both the value and the selected range exactly as they were, so
        // a failed insertion never writes partially.
        EXPECT_EQ(TextInsertion::axInsertText(element, "XY"), c.inserted) << c.name;
        EXPECT_EQ(element.value(), c.after) << c.name;
        EXPECT_EQ(element.selectedTextRange(), c.caret) << c.name;
    }
}

TEST(TextInsertion, TextInputIsATextRoleOrASettableValue) {
    const AXToolFixture fixture;
    const auto app = fixture.launch("Editor");
    struct Case {
        const char* role;
        bool valueSettable;
        bool textInput;
    };
    // The four text roles count as input even with a read-only value; of the other roles only the
    // slider, whose value is settable, counts.
    const Case cases[] = {
        {"AXTextField", false, true},   {"AXTextArea", false, true},    {"AXComboBox", false, true},
        {"AXSearchField", false, true}, {"AXStaticText", false, false}, {"AXSlider", true, true},
        {"AXButton", false, false},
    };
    for (const Case& c : cases) {
        const auto node = app.window.add(c.role).value(AXValue::ofText("v"), c.valueSettable).id();
        EXPECT_EQ(TextInsertion::isTextInput(fixture.element(node)), c.textInput) << c.role;
    }
}

TEST(TextInsertion, TheProbeAndTheKeystrokeCheckWatchTheValueAgainstTheBaseline) {
    const AXToolFixture fixture;
    const auto app = fixture.launch("Editor");
    const auto node = app.window.add("AXTextField").editableText("base").id();
    const AXElement field = fixture.element(node);

    // No probe is made when its flag is off or when there is no baseline text; the empty
    // std::function tests false.
    EXPECT_FALSE(TextInsertion::makeConsumedProbe(field, false, "base"));
    EXPECT_FALSE(TextInsertion::makeConsumedProbe(field, true, std::nullopt));
    const std::function<bool()> probe = TextInsertion::makeConsumedProbe(field, true, "base");
    ASSERT_TRUE(probe);
    // While the value still equals the baseline the probe reports nothing consumed.
    EXPECT_FALSE(probe());

    // Unchanged for the whole window: polled until it ends.
    double start = fixture.clock().monotonicNow();
    EXPECT_FALSE(TextInsertion::valueMoved(field, "base", 0.8, fixture.clock()));
    EXPECT_NEAR(fixture.clock().monotonicNow() - start, 0.8, 0.05);

    // A change that lands late within the window counts.
    fixture.ax().scheduleAfter(0.35, [node](Platform::SimulatedAccessibility& ax) {
        ax.setAttribute(node, "AXValue", AXValue::ofText("base!"), true);
    });
    start = fixture.clock().monotonicNow();
    EXPECT_TRUE(TextInsertion::valueMoved(field, "base", 0.8, fixture.clock()));
    // The poll returns soon after the change at 0.35 s instead of running out the 0.8 s window.
    EXPECT_LT(fixture.clock().monotonicNow() - start, 0.5);
    // The same change makes the earlier probe report the input as consumed.
    EXPECT_TRUE(probe());

    // A number reads as its text; anything unreadable counts as moved at once.
    fixture.ax().setAttribute(node, "AXValue", AXValue::ofInteger(7), true);
    // The integer 7 compares equal to the baseline "7", so the full 0.2 s window passes with no
    // move.
    EXPECT_FALSE(TextInsertion::valueMoved(field, "7", 0.2, fixture.clock()));
    for (const AXValue& odd : {AXValue(), AXValue::ofPoint({1, 2})}) {
        fixture.ax().setAttribute(node, "AXValue", odd, true);
        start = fixture.clock().monotonicNow();
        EXPECT_TRUE(TextInsertion::valueMoved(field, "base", 0.8, fixture.clock()));
        // No virtual time passes: an unreadable value is reported before any polling.
        EXPECT_EQ(fixture.clock().monotonicNow(), start);
        // Unlike valueMoved, the probe does not count an unreadable value as a change from the
        // baseline.
        EXPECT_FALSE(probe());
    }
}

} // namespace
} // namespace kestrio
