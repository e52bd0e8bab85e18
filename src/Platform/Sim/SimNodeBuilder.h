#pragma once

#include "Platform/Sim/SimAccessibility.h"

#include <string>
#include <vector>

namespace kestrio::Platform {

// Writes one simulated element in a line: app.add("AXButton").title("OK").frame({...}).actions({"AXPress"}).
// A small value (the backend and the node); copies name the same node.
class SimNodeBuilder {
public:
    SimNodeBuilder(SimAccessibility& accessibility, SimNodeId node)
        : accessibility_(&accessibility), node_(node) {}

    SimNodeId id() const { return node_; }
    SimAccessibility& accessibility() const { return *accessibility_; }

    // A new child of this element.
    SimNodeBuilder add(std::string role) const;
    // A menu (role "AXMenu", with "AXCancel") that opens under this item when it is pressed.
    SimNodeBuilder submenu() const;

    SimNodeBuilder& subrole(std::string subrole);
    SimNodeBuilder& title(std::string title);
    SimNodeBuilder& identifier(std::string identifier);
    SimNodeBuilder& description(std::string description);
    SimNodeBuilder& help(std::string help);
    SimNodeBuilder& value(AXValue value, bool settable = false);
    SimNodeBuilder& valueDescription(std::string description);
    SimNodeBuilder& placeholder(std::string placeholder);
    SimNodeBuilder& url(std::string absolute);
    SimNodeBuilder& range(double minValue, double maxValue);
    SimNodeBuilder& enabled(bool enabled);
    // "AXFocused", settable, false until the element takes the focus.
    SimNodeBuilder& focusable();
    // An editable text: the value, a caret at its end, focusable.
    SimNodeBuilder& editableText(std::string text);
    // "AXPosition" and "AXSize".
    SimNodeBuilder& frame(Rect frame);
    // The frame and an activation point at its centre, as controls a person clicks have.
    SimNodeBuilder& control(Rect frame);
    SimNodeBuilder& attribute(std::string name, AXValue value, bool settable = false);
    SimNodeBuilder& error(std::string name, AXError error);
    SimNodeBuilder& actions(std::vector<std::string> actions);
    SimNodeBuilder& onAction(std::string action, SimAccessibility::ActionHandler handler);
    SimNodeBuilder& onWrite(std::string attribute, SimAccessibility::WriteHandler handler);

private:
    SimAccessibility* accessibility_;
    SimNodeId node_;
};

} // namespace kestrio::Platform
