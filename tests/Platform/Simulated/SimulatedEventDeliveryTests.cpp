/*
 * Checks how the simulated desktop handles input events posted through the simulated services'
 * event poster. The fixture builds a fake clock, a demo desktop driven by that clock, and the
 * services over that desktop, in that order. Its helpers turn clicks, drags, scrolls, key presses
 * and typing into mouse, scroll-wheel and keyboard events posted at the HID tap. Each test posts
 * events and then reads the desktop's accessibility tree, input log, pointer, pasteboard and front
 * app to see the effect. Only the tests move the clock, so event times and idle seconds are exact.
 */
#include "Platform/AXNames.h"
#include "Platform/Simulated/DemoAppTrees.h"
#include "Platform/Simulated/DemoDesktop.h"
#include "Platform/Simulated/FakeClock.h"
#include "Platform/Simulated/SimulatedAccessibility.h"
#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedHuman.h"
#include "Platform/Simulated/SimulatedPasteboard.h"
#include "Platform/Simulated/SimulatedServices.h"
#include "Support/DemoApps.h"
#include "Text/Text.h"

#include <gtest/gtest.h>

namespace kestrio::Platform {
namespace {

namespace Demo = DemoDesktop;
namespace Trees = DemoAppTrees;
namespace Mask = EventFlagMask;
namespace DemoApps = TestSupport::DemoApps;

// The demo desktop taking events as a program posts them, through its platform poster.
class SimulatedEventDeliveryTest : public ::testing::Test {
protected:
    // Every read goes through the desktop's own accessibility model, which is the same model the
    // posted events change.
    SimulatedAccessibility& ax() const { return desktop->accessibility(); }

    std::int32_t pidOf(const char* bundleId) const { return DemoApps::pidOf(*desktop, bundleId); }
    // Finds a demo element by its accessibility identifier, while titled() finds one by its title,
    // as menu items are found.
    SimulatedNodeId node(const char* bundleId, const std::string& identifier) const {
        return DemoApps::element(*desktop, bundleId, identifier);
    }
    SimulatedNodeId titled(const char* bundleId, const std::string& title) const {
        return DemoApps::titled(*desktop, bundleId, title);
    }
    Point centre(SimulatedNodeId id) const { return DemoApps::centre(ax(), id); }
    std::string text(SimulatedNodeId id) const { return DemoApps::text(ax(), id); }
    // Reads a numeric attribute, the value by default. It gives -1 when the attribute has no
    // numeric form, and no expected value in these tests is -1.
    double number(SimulatedNodeId id, std::string_view attribute = AXAttribute::value) const {
        return ax().attribute(id, attribute)->asDouble().value_or(-1);
    }
    // Dereferences both the attribute and its range form, so it is only called on the editor
    // document, which has a selected text range.
    AXRange selection(SimulatedNodeId id) const {
        return *ax().attribute(id, AXAttribute::selectedTextRange)->asRange();
    }

    // Every helper below ends here, so all test input enters at the HID event tap location.
    void post(const InputEvent& event) const { poster().post(EventTapLocation::hidEventTap, event); }
    // Builds each event with a fresh source from source() and posts it at once.
    void mouse(int type, Point at, MouseButton button = MouseButton::left) const {
        post(*poster().createMouseEvent(source(), type, at, button));
    }
    // A down and an up at the same point. A press released over another element is checked to
    // press nothing.
    void click(Point at) const {
        mouse(EventType::leftMouseDown, at);
        mouse(EventType::leftMouseUp, at);
    }
    void rightClick(Point at) const {
        mouse(EventType::rightMouseDown, at, MouseButton::right);
        mouse(EventType::rightMouseUp, at, MouseButton::right);
    }
    // The extra dragged event at the midpoint gives the target a move between the ends. For
    // example, a drag from (10, 0) to (110, 0) passes (60, 0).
    void drag(Point from, Point to) const {
        mouse(EventType::leftMouseDown, from);
        mouse(EventType::leftMouseDragged, {(from.x + to.x) / 2, (from.y + to.y) / 2});
        mouse(EventType::leftMouseDragged, to);
        mouse(EventType::leftMouseUp, to);
    }
    // Pixel units on two axes, with dy first. In the table test a dy of -120 brings row 5 to the
    // top, which gives 24 pixels per row.
    void scroll(std::int32_t dy, std::int32_t dx = 0) const {
        post(*poster().createScrollWheelEvent(source(), ScrollEventUnit::pixel, 2, dy, dx, 0));
    }
    // Posts a key-down and then a key-up with the same flags and text, overwriting any flags set
    // when the event was created. When characters is empty, the text is left for the desktop's
    // layout to supply, as the "a key without text" step shows.
    void key(std::uint16_t code, std::uint64_t flags = 0, std::string_view characters = {}) const {
        for (const bool down : {true, false}) {
            InputEvent event = *poster().createKeyboardEvent(source(), code, down);
            event.flags = flags;
            event.unicodeString = Text::utf16(characters);
            post(event);
        }
    }
    void type(std::string_view characters) const {
        for (const std::string_view character : Text::graphemes(characters)) {
            key(0, 0, character);
        }
    }

    EventPoster& poster() const { return *services.eventPoster; }
    // Creates a new source in the HID system state on each call. Its optional form is passed
    // straight to the event factories.
    std::optional<EventSource> source() const {
        return poster().createEventSource(EventSourceStateID::hidSystemState);
    }

    // Members initialise in declaration order, so the clock must come first: the desktop is made
    // on it and the services on the desktop.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<SimulatedDesktop> desktop = Demo::make(clock);
    Services services = Platform::simulatedServices(desktop);
};

TEST_F(SimulatedEventDeliveryTest, PostedEventsEnterTheLogAsSyntheticAndMouseEventsMoveThePointer) {
    // The pointer starts at the desktop's initial location, so any later change comes from the
    // events.
    ASSERT_EQ(services.pointer->location(), SimulatedDesktop::initialPointerLocation);
    clock->advance(5);
    mouse(EventType::mouseMoved, {10, 700});
    EXPECT_EQ(services.pointer->location(), (Point{10, 700}));
    scroll(-10);
    // The four log entries are the move, the scroll, and this key's down and up, all stamped with
    // the unmoved clock time.
    key(105);
    EXPECT_EQ(services.pointer->location(), (Point{10, 700})) << "scrolls and keys leave the pointer";

    const std::vector<SimulatedInputEvent> log = desktop->inputLog();
    ASSERT_EQ(log.size(), 4u);
    for (const SimulatedInputEvent& event : log) {
        EXPECT_TRUE(event.synthetic);
        EXPECT_EQ(event.time, clock->monotonicNow());
    }
    EXPECT_EQ(log[1].type, EventType::scrollWheel);
    // Zero seconds have passed since the last key-up because the clock was not advanced after the
    // key.
    EXPECT_EQ(desktop->secondsSinceLastEvent(EventType::keyUp), 0);

    // A warp moves the pointer without an event.
    clock->advance(2);
    services.pointer->warp({300, 301});
    EXPECT_EQ(services.pointer->location(), (Point{300, 301}));
    EXPECT_EQ(desktop->inputLog().size(), 4u);
    // Two seconds shows that the last mouse-moved time is still that of the posted move, so the
    // warp did not count as one.
    EXPECT_EQ(desktop->secondsSinceLastEvent(EventType::mouseMoved), 2);
}

TEST_F(SimulatedEventDeliveryTest, AClickPressesTheButtonUnderItAndBringsItsWindowAndAppToTheFront) {
    const std::int32_t calculator = pidOf(Demo::calculatorBundleId);
    // The calculator must start behind another app for the bring-to-front checks to mean anything.
    ASSERT_NE(desktop->frontmostPid(), calculator);
    const SimulatedNodeId display = node(Demo::calculatorBundleId, Trees::calculatorDisplay);

    click(centre(node(Demo::calculatorBundleId, "calculator.key.seven")));
    EXPECT_EQ(text(display), "7");
    EXPECT_EQ(desktop->frontmostPid(), calculator);
    // The front of the window list is the calculator's window after the click.
    EXPECT_EQ(desktop->windows().front().ownerPid, calculator);
    EXPECT_EQ(ax().focusedApplication(), calculator);

    // A double click is two clicks; a press released off the button presses nothing.
    const Point eight = centre(node(Demo::calculatorBundleId, "calculator.key.eight"));
    // Two full clicks on eight add "88". The third press is released over the display and adds
    // nothing, which turns "7" into "788".
    mouse(EventType::leftMouseDown, eight);
    mouse(EventType::leftMouseUp, eight);
    mouse(EventType::leftMouseDown, eight);
    mouse(EventType::leftMouseUp, eight);
    mouse(EventType::leftMouseDown, eight);
    mouse(EventType::leftMouseUp, centre(display));
    EXPECT_EQ(text(display), "788");
    // A click on the desktop's background changes nothing.
    click({1400, 880});
    EXPECT_EQ(desktop->frontmostPid(), calculator);
}

TEST_F(SimulatedEventDeliveryTest, ClicksToggleCheckboxesAndFocusTextFields) {
    const SimulatedNodeId checkbox = node(Demo::settingsBundleId, Trees::settingsNotifications);
    const SimulatedNodeId field = node(Demo::settingsBundleId, Trees::settingsDeviceName);
    // The notifications checkbox starts checked (1), and each click flips it.
    ASSERT_EQ(number(checkbox), 1);
    click(centre(checkbox));
    EXPECT_EQ(number(checkbox), 0);
    click(centre(checkbox));
    EXPECT_EQ(number(checkbox), 1);

    click(centre(field));
    EXPECT_EQ(ax().focusedNode(pidOf(Demo::settingsBundleId)), field);
    // The text is appended after "Demo Mac", so clicking the field left the caret at the end of
    // its text.
    type(" Pro");
    EXPECT_EQ(text(field), "Demo Mac Pro");
}

TEST_F(SimulatedEventDeliveryTest, MenuBarMenusOpenAndTheirItemsAreChosenByClicks) {
    const std::int32_t editor = pidOf(Demo::textEditorBundleId);
    const SimulatedNodeId document = node(Demo::textEditorBundleId, Trees::editorText);
    click(centre(document));
    // The document is given text so that choosing New shows its effect as an empty document.
    type("draft");
    const SimulatedNodeId file = titled(Demo::textEditorBundleId, "File");
    const SimulatedNodeId newItem = titled(Demo::textEditorBundleId, "New");

    click(centre(file));
    // The open menu marks its menu-bar item as selected (1).
    EXPECT_EQ(ax().attribute(file, AXAttribute::selected)->asDouble(), 1);
    EXPECT_EQ(ax().children(file).size(), 1u) << "the open menu is listed under its item";
    // A click outside an open menu closes it.
    click({1400, 880});
    EXPECT_TRUE(ax().children(file).empty());

    click(centre(file));
    // The click on New lands inside the open menu and runs its command.
    click(centre(newItem));
    EXPECT_EQ(text(document), "");
    EXPECT_TRUE(ax().children(file).empty()) << "choosing a command ends the menu session";
    // Choosing a menu command leaves the editor frontmost.
    EXPECT_EQ(desktop->frontmostPid(), editor);
}

TEST_F(SimulatedEventDeliveryTest, ARightClickShowsTheMenuOfAnElementThatHasOne) {
    const SimulatedNodeId theme = node(Demo::settingsBundleId, Trees::settingsTheme);
    const SimulatedNodeId checkbox = node(Demo::settingsBundleId, Trees::settingsNotifications);
    rightClick(centre(checkbox));
    EXPECT_EQ(number(checkbox), 1) << "a right click presses nothing";
    rightClick(centre(theme));
    // The context menu of the theme pop-up is listed as its one child, and its "Dark" item is then
    // clicked by title.
    ASSERT_EQ(ax().children(theme).size(), 1u);
    click(centre(titled(Demo::settingsBundleId, "Dark")));
    EXPECT_EQ(text(theme), "Dark");
}

TEST_F(SimulatedEventDeliveryTest, DragsSetSlidersAndMoveWindowsByTheirTitleBars) {
    const SimulatedNodeId volume = node(Demo::settingsBundleId, Trees::settingsVolume);
    const Rect track = Trees::frameOf(ax(), volume);
    const double y = track.origin.y + 10;
    // The drag starts 10 px into the track and ends at three quarters of its width, which sets the
    // value to 75 with the description "75%".
    drag({track.origin.x + 10, y}, {track.origin.x + track.size.width * 0.75, y});
    EXPECT_EQ(number(volume), 75);
    EXPECT_EQ(*ax().attribute(volume, AXAttribute::valueDescription)->asText(), "75%");
    // The end point is 500 px left of the track and lower down, so the value is clamped at the low
    // end.
    drag({track.origin.x + 10, y}, {track.origin.x - 500, y + 300});
    EXPECT_EQ(number(volume), 0) << "the value stops at the end of the track";

    const std::int32_t calculator = pidOf(Demo::calculatorBundleId);
    const SimulatedNodeId seven = node(Demo::calculatorBundleId, "calculator.key.seven");
    const Rect keyBefore = Trees::frameOf(ax(), seven);
    // Before the drag the calculator window is last in the window list, that is, behind the
    // others.
    const SimulatedWindow before = desktop->windows().back();
    ASSERT_EQ(before.ownerPid, calculator);
    // The grip sits 120 px right of and 10 px below the window origin, inside the title bar.
    const Point grip{before.frame.origin.x + 120, before.frame.origin.y + 10};
    drag(grip, {grip.x + 200, grip.y + 50});

    const SimulatedWindow after = desktop->windows().front();
    EXPECT_EQ(after.windowId, before.windowId);
    // The window and its key both move by exactly the drag's (200, 50) offset, and the window
    // comes to the front.
    EXPECT_EQ(after.frame.origin, (Point{before.frame.origin.x + 200, before.frame.origin.y + 50}));
    EXPECT_EQ(Trees::frameOf(ax(), seven).origin, (Point{keyBefore.origin.x + 200, keyBefore.origin.y + 50}));
    EXPECT_EQ(desktop->frontmostPid(), calculator);
    // The contents went along: the key still answers a click where it now is.
    click(centre(seven));
    EXPECT_EQ(text(node(Demo::calculatorBundleId, Trees::calculatorDisplay)), "7");
}

TEST_F(SimulatedEventDeliveryTest, TheScrollWheelScrollsTheAreaUnderThePointer) {
    const SimulatedNodeId table = node(Demo::settingsBundleId, Trees::settingsHistory);
    // Takes the first entry of visibleRows, maps it back to a node and finds its index among the
    // table's rows.
    const auto firstVisible = [&] {
        const auto rows = ax().attribute(table, AXAttribute::visibleRows);
        const std::vector<SimulatedNodeId> all = ax().children(table);
        const SimulatedNodeId top = *ax().nodeOf(*rows->asArray()->front().asElement());
        return std::find(all.begin(), all.end(), top) - all.begin();
    };
    const auto visibleCount = [&] {
        return ax().attribute(table, AXAttribute::visibleRows)->asArray()->size();
    };
    ASSERT_EQ(firstVisible(), 0);

    // The wheel acts on the area under the pointer, so the pointer is moved over the table first.
    mouse(EventType::mouseMoved, centre(table));
    scroll(-120); // five rows down
    EXPECT_EQ(firstVisible(), 5);
    EXPECT_EQ(visibleCount(), 12u);
    // Scrolling 12 px, half of a 24 px row, leaves row 5 first but partly hidden, so 13 rows show
    // instead of 12.
    scroll(-12); // half a row: the row cut at the top and the one cut at the bottom both show
    EXPECT_EQ(firstVisible(), 5);
    EXPECT_EQ(visibleCount(), 13u);
    scroll(2147483647); // back to the top, no further
    EXPECT_EQ(firstVisible(), 0);
    // This is the lowest 32-bit value, written this way because the literal 2147483648 does not
    // fit in an int. Scrolling stops at the bottom, with row 288 first.
    scroll(-2147483647 - 1);
    EXPECT_EQ(firstVisible(), 288);
    // Rows follow: a click lands on the row now under the pointer.
    const std::vector<SimulatedNodeId> rows = ax().children(table);
    const Rect view = Trees::frameOf(ax(), table);
    // A hit test one pixel below the view's top edge finds the first child of row 288, so the
    // rows' frames moved with the scroll.
    EXPECT_EQ(ax().hitTest(view.origin.x + 10, view.origin.y + 1), ax().children(rows[288])[0]);

    // Over something that does not scroll, the wheel changes nothing.
    mouse(EventType::mouseMoved, centre(node(Demo::settingsBundleId, Trees::settingsVolume)));
    scroll(500);
    EXPECT_EQ(firstVisible(), 288);
}

TEST_F(SimulatedEventDeliveryTest, KeysEditTheFocusedText) {
    const SimulatedNodeId document = node(Demo::textEditorBundleId, Trees::editorText);
    click(centre(document));
    // Each step names its keys, then gives the text and selection { location, length } expected
    // afterwards.
    struct Step {
        const char* name;
        std::function<void()> keys;
        std::string text;
        AXRange selection;
    };
    const Step steps[] = {
        {"typing inserts", [&] { type("caf\u00e9 ok"); }, "caf\u00e9 ok", {7, 0}},
        {"left moves one character", [&] { key(123); }, "caf\u00e9 ok", {6, 0}},
        {"delete removes the character before the caret", [&] { key(51); }, "caf\u00e9 k", {5, 0}},
        {"a combining accent goes with its letter", [&] { type("e\u0301"); }, "caf\u00e9 e\u0301k", {7, 0}},
        {"delete takes the whole character", [&] { key(51); }, "caf\u00e9 k", {5, 0}},
        {"return breaks the line in a text area", [&] { key(36); }, "caf\u00e9 \nk", {6, 0}},
        {"up goes to the start", [&] { key(126); }, "caf\u00e9 \nk", {0, 0}},
        {"right moves one character", [&] { key(124); }, "caf\u00e9 \nk", {1, 0}},
        {"down goes to the end", [&] { key(125); }, "caf\u00e9 \nk", {7, 0}},
        {"cmd+A selects all", [&] { key(0, Mask::command); }, "caf\u00e9 \nk", {0, 7}},
        {"right collapses a selection to its end", [&] { key(124); }, "caf\u00e9 \nk", {7, 0}},
        {"cmd+A, then typing replaces all",
         [&] {
             key(0, Mask::command);
             type("new");
         },
         "new",
         {3, 0}},
        {"keys without meaning do nothing",
         [&] {
             key(105);
             key(3, Mask::command);
         },
         "new",
         {3, 0}},
        {"a key without text types what the layout puts on it", [&] { key(16); }, "newy", {4, 0}},
        {"shift gives capitals and the symbols above",
         [&] {
             key(16, Mask::shift);
             key(18, Mask::shift);
             key(39, Mask::shift);
             key(49);
         },
         "newyY!\" ",
         {8, 0}},
        {"control and option chords type nothing",
         [&] {
             key(16, Mask::control);
             key(16, Mask::alternate);
         },
         "newyY!\" ",
         {8, 0}},
    };
    // The steps share one document and run in order, so each expectation builds on the state the
    // previous step left. SCOPED_TRACE labels any failure with the step's name.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.keys();
        EXPECT_EQ(text(document), step.text);
        EXPECT_EQ(selection(document), step.selection);
    }
}

TEST_F(SimulatedEventDeliveryTest, CopyAndPasteGoThroughTheDesktopsPasteboard) {
    SimulatedPasteboard& pasteboard = desktop->pasteboard();
    // The services' pasteboard is the desktop's own object, so copies made by key events can be
    // read here.
    ASSERT_EQ(services.pasteboard.get(), &pasteboard);
    const SimulatedNodeId field = node(Demo::settingsBundleId, Trees::settingsDeviceName);
    click(centre(field));
    const std::int64_t before = pasteboard.changeCount();
    key(8, Mask::command);
    EXPECT_EQ(pasteboard.changeCount(), before) << "nothing selected, nothing copied";
    // Select-all and then copy raise the change count by two, as the message after it notes.
    key(0, Mask::command);
    key(8, Mask::command);
    EXPECT_EQ(pasteboard.changeCount(), before + 2) << "a clear and a write";
    EXPECT_EQ(pasteboard.plainText(), "Demo Mac");

    // Where the settings window in front leaves the document uncovered.
    const SimulatedNodeId document = node(Demo::textEditorBundleId, Trees::editorText);
    // The document starts empty, so two pastes give the copied text twice.
    click({960, 400});
    key(9, Mask::command);
    key(9, Mask::command);
    EXPECT_EQ(text(document), "Demo MacDemo Mac");
    // Clearing the pasteboard leaves the next paste nothing to insert.
    pasteboard.clearContents();
    key(9, Mask::command);
    EXPECT_EQ(text(document), "Demo MacDemo Mac") << "an empty pasteboard pastes nothing";
}

TEST_F(SimulatedEventDeliveryTest, TabMovesTheFocusThroughTheWindow) {
    const std::int32_t settings = pidOf(Demo::settingsBundleId);
    const SimulatedNodeId checkbox = node(Demo::settingsBundleId, Trees::settingsNotifications);
    const SimulatedNodeId field = node(Demo::settingsBundleId, Trees::settingsDeviceName);
    const SimulatedNodeId password = node(Demo::settingsBundleId, Trees::settingsPassword);
    // The click puts the focus on the checkbox, which is where the tab order starts.
    click(centre(checkbox));
    key(48);
    EXPECT_EQ(ax().focusedNode(settings), field);
    key(48);
    EXPECT_EQ(ax().focusedNode(settings), password);
    key(48);
    EXPECT_EQ(ax().focusedNode(settings), checkbox) << "round at the end";
    // Shift reverses the order, so focus goes from the checkbox back to the password field.
    key(48, Mask::shift);
    EXPECT_EQ(ax().focusedNode(settings), password);
    // The checkbox that lost focus also reports focused as false.
    EXPECT_EQ(*ax().attribute(checkbox, AXAttribute::focused)->asBoolean(), false);
}

TEST_F(SimulatedEventDeliveryTest, ThePersonsInputIsNotSyntheticAndCanBeScriptedOnVirtualTime) {
    // The simulated person's events are logged as non-synthetic and are scheduled on the same fake
    // clock.
    const SimulatedHuman person(desktop, clock);
    EXPECT_EQ(desktop->secondsSinceLastEvent(EventType::mouseMoved), clock->monotonicNow())
        << "away since the machine started, less than an hour ago";
    // Scheduled for 1.5 s, so it fires during the advance below.
    person.after(1.5, [](const SimulatedHuman& later) { later.moveMouse({40, 50}); });
    person.keepTypingFor(2);
    clock->advance(1.5);
    EXPECT_EQ(services.pointer->location(), (Point{40, 50}));
    EXPECT_EQ(desktop->secondsSinceLastEvent(EventType::mouseMoved), 0);
    // At 1.5 s the last key-down was 0.5 s earlier. At 4.5 s it was 2.5 s earlier, so the last
    // press came at 2 s.
    EXPECT_EQ(desktop->secondsSinceLastEvent(EventType::keyDown), 0.5);
    clock->advance(3);
    EXPECT_EQ(desktop->secondsSinceLastEvent(EventType::keyDown), 2.5);
    const std::vector<SimulatedInputEvent> log = desktop->inputLog();
    EXPECT_EQ(log.size(), 7u); // three key presses of two events, one move
    for (const SimulatedInputEvent& event : log) {
        EXPECT_FALSE(event.synthetic);
    }
    // The person's key presses carried no text, so the editor stays empty.
    EXPECT_EQ(text(node(Demo::textEditorBundleId, Trees::editorText)), "") << "the silent key types nothing";
}

} // namespace
} // namespace kestrio::Platform
