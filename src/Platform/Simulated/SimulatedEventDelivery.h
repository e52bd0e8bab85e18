#pragma once

#include "Platform/EventPoster.h"
#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedNode.h"

#include <cstdint>
#include <optional>

namespace kestrio::Platform {

class SimulatedUserInterface;

// How a simulated desktop takes input events, the way a window server and its apps do. Every event
// enters the desktop's input log; mouse events move the pointer to their location.
//
// * A mouse-down hits what lies under it: the focused app's open menus and menu bar first, else the
//   frontmost window shown there, which comes to the front with its app. A left press focuses an element
//   that takes the focus, grabs a slider (the value follows the pointer along it from the press on) or
//   a window by its title bar (the window follows the pointer); released over the element it went
//   down on, it presses it (or the nearest element above it that can be pressed): a button is
//   pressed, a checkbox toggles, a menu opens or its item is chosen. A right click shows the menu of
//   the element (or of the nearest element above it) that has one.
// * A scroll wheel scrolls the scroll area under the pointer by its pixel deltas (vertical: wheel 1).
// * A key-down goes to the focused element: a Unicode payload is typed at the selection; without
//   one, a key that types a character types it as the US layout gives it (SimulatedKeyboardLayout;
//   shift for capitals and the shifted symbols), unless control or option is held; delete, return,
//   tab (shift+tab back) and the arrows edit, move the focus and move the caret; cmd+A selects all,
//   cmd+C copies the selection to the pasteboard and cmd+V pastes its plain text. Key-ups and other
//   keys only enter the log.
//
// Events are taken one at a time on the caller's thread, with no lock of the desktop held; apps'
// handlers run as they would for a person. It keeps nothing of its own (what a press took, the desktop
// keeps until the release), so a delivery may be made for each event.
class SimulatedEventDelivery {
public:
    // A window's title bar: the band along its top that moves it.
    static constexpr double titleBarHeight = 28;

    explicit SimulatedEventDelivery(SimulatedDesktop& desktop) : desktop_(desktop) {}

    // `synthetic`: a program posted it (as opposed to the person at the machine).
    void deliver(const InputEvent& event, bool synthetic);

private:
    void mouseDown(Point at, bool rightButton);
    void mouseDragged(Point at);
    void mouseUp(Point at, bool rightButton);
    void scrollWheel(double dx, double dy);
    void keyDown(const InputEvent& event);
    // What a press at the point hits, and the window it hit (none for a menu); that window comes to the
    // front with its app first.
    struct Press {
        std::optional<SimulatedNodeId> node;
        std::optional<SimulatedWindow> window;
    };
    Press press(Point at);
    // What lies under the point now, as the accessibility API's hit test answers, without bringing
    // anything to the front.
    std::optional<SimulatedNodeId> elementAt(Point at) const;
    void slide(SimulatedNodeId slider, double x);
    SimulatedUserInterface& ui() const;

    SimulatedDesktop& desktop_;
};

} // namespace kestrio::Platform
