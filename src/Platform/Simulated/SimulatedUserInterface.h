#pragma once

#include "Platform/Simulated/SimulatedAppearance.h"
#include "Platform/Simulated/SimulatedNode.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kestrio::Platform {

// The simulated apps' user interfaces as the rest of the simulated desktop works them: the way a person
// does, not through the accessibility API. Which app is in front and how apps stack, which element is
// at a point, which one has the keyboard focus, typing into it, and menus. The desktop keeps the
// session's focus and order here as apps activate and windows stack; synthetic input hit-tests a click
// and sends keys to the focused element; screen capture finds what is visible where.
// SimulatedAccessibility implements it, over the trees it answers the accessibility API from.
//
// Locks: each call takes the accessibility lock for its own length and runs no handler. So a call may
// be made with the desktop's lock held (the desktop's lock comes first: see SimulatedDesktop.h) and
// from action and write handlers and scheduled mutations (they run outside the accessibility lock),
// never with the accessibility lock held. No call is an accessibility exchange: nothing is charged on
// the clock, logged or counted.
class SimulatedUserInterface {
public:
    virtual ~SimulatedUserInterface() = default;

    // --- The session -------------------------------------------------------------------------------
    // The app whose focused element is the session's focus (the frontmost app).
    virtual void setFocusedApplication(std::optional<std::int32_t> pid) = 0;
    virtual std::optional<std::int32_t> focusedApplication() const = 0;
    // Apps front to back, for hit-testing the whole session (the focused app always comes first).
    virtual void setApplicationOrder(std::vector<std::int32_t> frontToBack) = 0;

    // --- Hit-testing -------------------------------------------------------------------------------
    // The deepest live element whose frame holds the point: in one app, or in the whole session.
    virtual std::optional<SimulatedNodeId> hitTest(double x, double y,
                                                   std::optional<std::int32_t> pid = std::nullopt) const = 0;

    // --- Focus -------------------------------------------------------------------------------------
    // Gives the node its app's keyboard focus ("AXFocused" follows). False for a dead node.
    virtual bool focus(SimulatedNodeId node) = 0;
    // The app's focused element, while it is alive.
    virtual std::optional<SimulatedNodeId> focusedNode(std::int32_t pid) const = 0;

    // --- Text entry --------------------------------------------------------------------------------
    // Replaces the selection of the session's focused editable text with `text` and puts the caret
    // after it. False when the focus is not an editable text.
    virtual bool insertText(std::string_view text) = 0;

    // --- Menus -------------------------------------------------------------------------------------
    // Shows the item's submenu, closing the menus open beside it.
    virtual void openSubmenu(SimulatedNodeId item) = 0;
    // Closes the item's submenu and the menus opened from it.
    virtual void closeSubmenu(SimulatedNodeId item) = 0;
    // Closes every open menu of the app.
    virtual void closeMenus(std::int32_t pid) = 0;

    // --- Drawing -----------------------------------------------------------------------------------
    // What the app shows at this instant (SimulatedAppearance): its windows' elements, its menu bar
    // and its open menus.
    virtual SimulatedAppLook look(std::int32_t pid) const = 0;
};

} // namespace kestrio::Platform
