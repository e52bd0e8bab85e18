/*
 * Turns input events into the simulated desktop's reactions: every event is recorded, mouse events
 * update the pointer location, scroll goes to the element under the pointer, and keys edit text,
 * copy, paste or move focus. A mouse down hit-tests open menus first, then the frontmost window
 * shown at the point, raising and activating it, and stores a pointer grab on the desktop. Drags
 * and the release read that grab back, so they act only after a down. A click fires its press or
 * showMenu action only when the release lands on the element pressed.
 */
#include "Platform/Simulated/SimulatedEventDelivery.h"

#include "Platform/AXNames.h"
#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedKeyboardLayout.h"
#include "Platform/Simulated/SimulatedPasteboard.h"
#include "Platform/Simulated/SimulatedUserInterface.h"
#include "Platform/Simulated/SimulatedWindow.h"
#include "Text/Text.h"

#include <algorithm>

namespace kestrio::Platform {

namespace {

using TextEdit = SimulatedUserInterface::TextEdit;

// Virtual key codes of the keys the focused element answers (US layout).
namespace Key {
constexpr std::uint16_t a = 0;
constexpr std::uint16_t c = 8;
constexpr std::uint16_t v = 9;
constexpr std::uint16_t returnKey = 36;
constexpr std::uint16_t tab = 48;
constexpr std::uint16_t deleteKey = 51;
constexpr std::uint16_t left = 123;
constexpr std::uint16_t right = 124;
constexpr std::uint16_t down = 125;
constexpr std::uint16_t up = 126;
} // namespace Key

// How far up from an element a click looks for one that takes it (a label inside a button, say).
constexpr int ancestorSearchLimit = 64;

// The node, or the nearest element above it in its window, that has the action.
std::optional<SimulatedNodeId> nearestWithAction(const SimulatedUserInterface& ui, SimulatedNodeId node,
                                                 std::string_view action) {
    // The walk stops at id 0 (no node) and after at most 64 steps, however the parents link up.
    for (int step = 0; node != 0 && step < ancestorSearchLimit; ++step) {
        const auto view = ui.element(node);
        if (!view) {
            return std::nullopt;
        }
        if (view->hasAction(action)) {
            return node;
        }
        // The search never leaves the element's window: a window or the application without the
        // action ends it.
        if (view->role == AXRole::window || view->role == AXRole::application) {
            return std::nullopt;
        }
        node = view->parent;
    }
    return std::nullopt;
}

} // namespace

SimulatedUserInterface& SimulatedEventDelivery::ui() const {
    return desktop_.userInterface();
}

void SimulatedEventDelivery::deliver(const InputEvent& event, bool synthetic) {
    // Recorded before dispatch, so event types this switch ignores are logged too.
    desktop_.recordInput(event.type, synthetic);
    switch (event.type) {
    case EventType::leftMouseDown:
    case EventType::rightMouseDown:
        desktop_.setPointerLocation(event.location);
        mouseDown(event.location, event.type == EventType::rightMouseDown);
        break;
    case EventType::leftMouseUp:
    case EventType::rightMouseUp:
        desktop_.setPointerLocation(event.location);
        mouseUp(event.location, event.type == EventType::rightMouseUp);
        break;
    case EventType::leftMouseDragged:
        desktop_.setPointerLocation(event.location);
        mouseDragged(event.location);
        break;
    // These only move the pointer; a right-button drag neither slides a slider nor moves a window.
    case EventType::mouseMoved:
    case EventType::rightMouseDragged:
    case EventType::otherMouseDown:
    case EventType::otherMouseUp:
    case EventType::otherMouseDragged:
        desktop_.setPointerLocation(event.location);
        break;
    case EventType::scrollWheel:
        // The second wheel axis is the horizontal delta and the first the vertical one.
        scrollWheel(event.wheel2, event.wheel1);
        break;
    case EventType::keyDown:
        keyDown(event);
        break;
    default:
        break;
    }
}

SimulatedEventDelivery::Press SimulatedEventDelivery::press(Point at) {
    // A press on an open menu wins over everything and leaves the menus open; it names no window,
    // so the grab gets no window origin.
    if (const auto menu = ui().menuHitTest(at.x, at.y)) {
        return {menu, std::nullopt};
    }
    // A press anywhere else ends the menu session.
    if (const auto front = desktop_.frontmostPid()) {
        // Menus close before the window hit-test, so a closed menu can't cover the window below.
        ui().closeMenus(*front);
    }
    // A local copy: bringWindowToFront reorders the desktop's list, and `window` must keep
    // pointing at the entry found.
    const std::vector<SimulatedWindow> windows = desktop_.windows();
    const SimulatedWindow* window = frontmostShownAt(windows, at);
    if (!window) {
        return {};
    }
    desktop_.bringWindowToFront(window->windowId);
    desktop_.activate(window->ownerPid);
    // The hit-test is limited to the window owner's app, after it has been brought front and
    // activated.
    const auto target = ui().hitTest(at.x, at.y, window->ownerPid);
    if (const auto view = target ? ui().element(*target) : std::nullopt; view && view->window != 0) {
        // The element's own window is raised through its accessibility action as well as on the
        // desktop.
        ui().perform(view->window, AXAction::raise);
    }
    return {target, *window};
}

std::optional<SimulatedNodeId> SimulatedEventDelivery::elementAt(Point at) const {
    return ui().hitTest(at.x, at.y);
}

void SimulatedEventDelivery::mouseDown(Point at, bool rightButton) {
    const Press pressed = press(at);
    // Every press starts as a click grab with window id 0; the kind may change below.
    SimulatedPointerGrab grab{SimulatedPointerGrab::Kind::click, rightButton, pressed.node, at, 0, {}};
    if (pressed.window) {
        grab.windowId = pressed.window->windowId;
        grab.windowOrigin = pressed.window->frame.origin;
    }
    const auto view = grab.node ? ui().element(*grab.node) : std::nullopt;
    // A right press never focuses, slides or starts a title-bar drag.
    if (!rightButton && view) {
        if (view->focusable) {
            ui().focus(*grab.node);
        }
        if (view->role == AXRole::slider) {
            grab.kind = SimulatedPointerGrab::Kind::slider;
            slide(*grab.node, at.x);
        } else if (view->role == AXRole::window && pressed.window && view->frame &&
                   at.y < view->frame->origin.y + titleBarHeight) {
            grab.kind = SimulatedPointerGrab::Kind::titleBar;
        }
    }
    desktop_.setPointerGrab(grab);
}

void SimulatedEventDelivery::mouseDragged(Point at) {
    const std::optional<SimulatedPointerGrab> grab = desktop_.pointerGrab();
    if (!grab || !grab->node) {
        return;
    }
    if (grab->kind == SimulatedPointerGrab::Kind::slider) {
        slide(*grab->node, at.x);
    } else if (grab->kind == SimulatedPointerGrab::Kind::titleBar) {
        // The new origin is the window origin at the press plus the pointer's travel: a window at
        // (100, 50) pressed at (120, 60) and dragged to (150, 90) moves to (130, 80).
        const Point origin{grab->windowOrigin.x + (at.x - grab->start.x),
                           grab->windowOrigin.y + (at.y - grab->start.y)};
        desktop_.updateWindow(grab->windowId,
                              [origin](SimulatedWindow& window) { window.frame.origin = origin; });
        // Both the desktop's window list and the element's position are updated, so the two stay
        // in step.
        ui().setValue(*grab->node, AXAttribute::position, AXValue::ofPoint(origin));
    }
}

void SimulatedEventDelivery::mouseUp(Point at, bool rightButton) {
    // The grab is released on every up, click or not, so it never carries into the next press.
    const std::optional<SimulatedPointerGrab> grab = desktop_.releasePointerGrab();
    // A click is a press and a release on the same element; a drag off it, or a grab, clicks nothing.
    if (!grab || grab->kind != SimulatedPointerGrab::Kind::click || grab->rightButton != rightButton ||
        !grab->node || elementAt(at) != grab->node) {
        return;
    }
    const std::string_view action = rightButton ? AXAction::showMenu : AXAction::press;
    if (const auto taker = nearestWithAction(ui(), *grab->node, action)) {
        ui().perform(*taker, action);
    }
}

void SimulatedEventDelivery::slide(SimulatedNodeId slider, double x) {
    const auto view = ui().element(slider);
    // The width test is negated so a NaN width fails as well as zero or negative.
    if (!view || !view->frame || !view->minValue || !view->maxValue || !(view->frame->size.width > 0)) {
        return;
    }
    // A frame at x 100 with width 200 and a pointer at 150 gives 0.25; with min 0 and max 10 the
    // value becomes 2.5. A pointer past either edge pins the value at min or max.
    const double fraction = std::clamp((x - view->frame->origin.x) / view->frame->size.width, 0.0, 1.0);
    ui().setValue(slider, AXAttribute::value,
                  AXValue::ofFloat(*view->minValue + fraction * (*view->maxValue - *view->minValue)));
}

void SimulatedEventDelivery::scrollWheel(double dx, double dy) {
    const Point at = desktop_.pointerLocation();
    if (const auto target = elementAt(at)) {
        ui().scroll(*target, dx, dy);
    }
}

void SimulatedEventDelivery::keyDown(const InputEvent& event) {
    // Command chords never type: only A, C and V do anything, and every other command key is
    // dropped.
    if ((event.flags & EventFlagMask::command) != 0) {
        switch (event.keyCode) {
        case Key::a:
            ui().editText(TextEdit::selectAll);
            break;
        case Key::c:
            // An empty or missing selection leaves the pasteboard as it was; otherwise it is
            // cleared first so it holds only the copied string.
            if (const auto selected = ui().selectedText(); selected && !selected->empty()) {
                desktop_.pasteboard().clearContents();
                desktop_.pasteboard().setString(*selected, plainTextPasteboardType);
            }
            break;
        case Key::v:
            if (const auto text = desktop_.pasteboard().plainText()) {
                ui().insertText(*text);
            }
            break;
        default:
            break;
        }
        return;
    }
    // Text the event carries wins over what the layout would give for the key code.
    if (!event.unicodeString.empty()) {
        ui().insertText(Text::fromUTF16(event.unicodeString));
        return;
    }
    // A bare key types what the layout puts on it; a control or option chord types nothing here.
    if ((event.flags & (EventFlagMask::control | EventFlagMask::alternate)) == 0) {
        if (const auto character = SimulatedKeyboardLayout::character(
                event.keyCode, (event.flags & EventFlagMask::shift) != 0)) {
            ui().insertText(*character);
            return;
        }
    }
    // Only keys that gave no character above reach these editing and focus keys.
    switch (event.keyCode) {
    case Key::deleteKey:
        ui().editText(TextEdit::deleteBackward);
        break;
    case Key::returnKey:
        ui().editText(TextEdit::newLine);
        break;
    case Key::tab:
        // The flag passed is whether shift is held.
        ui().moveFocus((event.flags & EventFlagMask::shift) != 0);
        break;
    case Key::left:
        ui().editText(TextEdit::caretLeft);
        break;
    case Key::right:
        ui().editText(TextEdit::caretRight);
        break;
    case Key::up:
        // Up and down move the caret to the text's start and end, not by lines.
        ui().editText(TextEdit::caretToStart);
        break;
    case Key::down:
        ui().editText(TextEdit::caretToEnd);
        break;
    default:
        break;
    }
}

} // namespace kestrio::Platform
