#pragma once

#include "Platform/Simulated/SimulatedAccessibility.h"

#include <string>
#include <string_view>
#include <vector>

namespace kestrio::Platform {

// Writes one simulated element in a line: app.add("AXButton").title("OK").frame({...}).actions({"AXPress"}).
// A small value (the backend and the node); copies name the same node.
class SimulatedNodeBuilder {
public:
    SimulatedNodeBuilder(SimulatedAccessibility& accessibility, SimulatedNodeId node)
        : accessibility_(&accessibility), node_(node) {}

    SimulatedNodeId id() const { return node_; }
    SimulatedAccessibility& accessibility() const { return *accessibility_; }

    // A new child of this element.
    SimulatedNodeBuilder add(std::string_view role) const;
    // A menu (role "AXMenu", with "AXCancel") that opens under this item when it is pressed.
    SimulatedNodeBuilder submenu() const;

    SimulatedNodeBuilder& subrole(std::string subrole);
    SimulatedNodeBuilder& title(std::string title);
    SimulatedNodeBuilder& identifier(std::string identifier);
    SimulatedNodeBuilder& description(std::string description);
    SimulatedNodeBuilder& help(std::string help);
    SimulatedNodeBuilder& value(AXValue value, bool settable = false);
    SimulatedNodeBuilder& valueDescription(std::string description);
    SimulatedNodeBuilder& placeholder(std::string placeholder);
    SimulatedNodeBuilder& url(std::string absolute);
    SimulatedNodeBuilder& range(double minValue, double maxValue);
    SimulatedNodeBuilder& enabled(bool enabled);
    // "AXFocused", settable, false until the element takes the focus.
    SimulatedNodeBuilder& focusable();
    // An editable text: the value, a caret at its end, focusable.
    SimulatedNodeBuilder& editableText(std::string text);
    // "AXPosition" and "AXSize".
    SimulatedNodeBuilder& frame(Rect frame);
    // The frame and an activation point at its centre, as controls a person clicks have.
    SimulatedNodeBuilder& control(Rect frame);
    SimulatedNodeBuilder& attribute(std::string_view name, AXValue value, bool settable = false);
    SimulatedNodeBuilder& error(std::string_view name, AXError error);
    SimulatedNodeBuilder& actions(std::vector<std::string> actions);
    SimulatedNodeBuilder& onAction(std::string action, SimulatedAccessibility::ActionHandler handler);
    SimulatedNodeBuilder& onWrite(std::string attribute, SimulatedAccessibility::WriteHandler handler);

private:
    SimulatedAccessibility* accessibility_;
    SimulatedNodeId node_;
};

} // namespace kestrio::Platform
