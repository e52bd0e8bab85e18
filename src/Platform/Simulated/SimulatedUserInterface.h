#pragma once

#include "Platform/AXError.h"
#include "Platform/AXValue.h"
#include "Platform/Geometry.h"
#include "Platform/Simulated/SimulatedAppearance.h"
#include "Platform/Simulated/SimulatedNode.h"
#include "Platform/Simulated/SimulatedWindow.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrio::Platform {

// The simulated apps' user interfaces as the rest of the simulated desktop works them: the way a person
// does, not through the accessibility API. Which app is in front and how windows stack, which element is
// at a point, which one has the keyboard focus, typing into it, and menus. The desktop keeps the
// session's focus and order here as apps activate and windows stack; synthetic input hit-tests a click
// and sends keys to the focused element; screen capture finds what is visible where.
// SimulatedAccessibility implements it, over the trees it answers the accessibility API from.
//
// Locks: each call takes the accessibility lock for its own length and runs no handler. So a call may
// be made with the desktop's lock held (the desktop's lock comes first: see SimulatedDesktop.h) and
// from action and write handlers and scheduled mutations (they run outside the accessibility lock),
// never with the accessibility lock held. The exceptions are `perform` and `setValue`, which run the
// element's handlers as the accessibility API's calls do, outside the lock: call them with no lock of
// the desktop held. No call is an accessibility exchange: nothing is charged on the clock, logged or
// counted.
class SimulatedUserInterface {
public:
    // What a person's gesture needs to know of an element.
    struct ElementView {
        std::int32_t pid = 0;
        std::string role;
        std::optional<Rect> frame;
        SimulatedNodeId parent = 0; // the primary parent
        SimulatedNodeId window = 0; // the window that holds it (itself for a window), 0 for none
        std::vector<std::string> actions;
        bool focusable = false; // it keeps an "AXFocused" flag
        std::optional<double> value, minValue, maxValue;

        bool hasAction(std::string_view action) const {
            return std::find(actions.begin(), actions.end(), action) != actions.end();
        }
    };

    // The edits a keyboard makes in the focused text. Lengths and ranges count UTF-16 code units.
    enum class TextEdit {
        deleteBackward, // the selection, or the character before the caret
        newLine,        // a line break, in a text area only
        caretLeft,      // one character back, or to the start of the selection
        caretRight,     // one character on, or to the end of the selection
        caretToStart,
        caretToEnd,
        selectAll,
    };

    virtual ~SimulatedUserInterface() = default;

    // --- The session -------------------------------------------------------------------------------
    // The app whose focused element is the session's focus (the frontmost app).
    virtual void setFocusedApplication(std::optional<std::int32_t> pid) = 0;
    virtual std::optional<std::int32_t> focusedApplication() const = 0;
    // The session's windows front to back, as the desktop lists them: hit-testing follows them, as
    // clicks and pictures of the screen do.
    virtual void setWindowOrder(std::vector<SimulatedWindow> frontToBack) = 0;

    // --- Hit-testing -------------------------------------------------------------------------------
    // The deepest live element at the point among what is on top there (SimulatedHitTest): in the whole
    // session, or among one app's menus and windows.
    virtual std::optional<SimulatedNodeId> hitTest(double x, double y,
                                                   std::optional<std::int32_t> pid = std::nullopt) const = 0;
    // The same within what lies above every window: the focused app's open menus (the innermost
    // first) and its menu bar.
    virtual std::optional<SimulatedNodeId> menuHitTest(double x, double y) const = 0;
    // Nothing for a dead node.
    virtual std::optional<ElementView> element(SimulatedNodeId node) const = 0;

    // --- Acting ------------------------------------------------------------------------------------
    // Performs the action, or writes the attribute, as the accessibility API does (its handlers, its
    // built-in behaviour and its answers), without being an exchange of that API.
    virtual AXError perform(SimulatedNodeId node, std::string_view action) = 0;
    virtual AXError setValue(SimulatedNodeId node, std::string_view attribute, const AXValue& value) = 0;
    // Scrolls the nearest scroll area that holds the node by pixels, as a scroll wheel does: positive
    // deltas bring the content above (or to the left) into view. False when no scroll area holds it.
    virtual bool scroll(SimulatedNodeId node, double dx, double dy) = 0;

    // --- Focus -------------------------------------------------------------------------------------
    // Gives the node its app's keyboard focus ("AXFocused" follows). False for a dead node.
    virtual bool focus(SimulatedNodeId node) = 0;
    // The app's focused element, while it is alive.
    virtual std::optional<SimulatedNodeId> focusedNode(std::int32_t pid) const = 0;
    // Moves the session's focus to the next element of its window that takes the focus (the previous
    // one with `backwards`), coming round at the end. False when the focused app has no such element.
    virtual bool moveFocus(bool backwards) = 0;

    // --- Text entry --------------------------------------------------------------------------------
    // Replaces the selection of the session's focused editable text with `text` and puts the caret
    // after it. False when the focus is not an editable text.
    virtual bool insertText(std::string_view text) = 0;
    // Edits the session's focused editable text. False when the focus is not one.
    virtual bool editText(TextEdit edit) = 0;
    // The selected text of the session's focus; nothing when the focus is not an editable text.
    virtual std::optional<std::string> selectedText() const = 0;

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
