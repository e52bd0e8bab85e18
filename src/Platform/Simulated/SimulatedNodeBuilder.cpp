/*
 * Builder methods each forward one write to the SimulatedAccessibility backend for this builder's
 * node and return the builder, so calls chain; add and submenu instead create a node and return a
 * new builder for it. The named setters store text, boolean, float, URL or point values under
 * fixed attribute names through attribute, the single path to setAttribute, while error stores a
 * read error instead. Copies share the backend pointer and node id, so a setter called through any
 * copy changes the same element.
 */
#include "Platform/Simulated/SimulatedNodeBuilder.h"

#include "Platform/AXNames.h"
#include "Text/Text.h"

namespace kestrio::Platform {

SimulatedNodeBuilder SimulatedNodeBuilder::add(std::string_view role) const {
    // The backend creates the node under this one and returns its id.
    return SimulatedNodeBuilder(*accessibility_, accessibility_->addNode(node_, role));
}

SimulatedNodeBuilder SimulatedNodeBuilder::submenu() const {
    // Made with addDetachedNode rather than addNode, so the menu sits apart from the item's listed
    // children until SimulatedMenus opens it.
    SimulatedNodeBuilder menu(*accessibility_, accessibility_->addDetachedNode(node_, AXRole::menu));
    menu.actions({std::string(AXAction::cancel)});
    // Records the menu on the item, which is what SimulatedMenus::open looks for.
    accessibility_->setSubmenu(node_, menu.id());
    return menu;
}

SimulatedNodeBuilder& SimulatedNodeBuilder::subrole(std::string subrole) {
    return attribute(AXAttribute::subrole, AXValue::ofText(std::move(subrole)));
}

SimulatedNodeBuilder& SimulatedNodeBuilder::title(std::string title) {
    return attribute(AXAttribute::title, AXValue::ofText(std::move(title)));
}

SimulatedNodeBuilder& SimulatedNodeBuilder::identifier(std::string identifier) {
    return attribute(AXAttribute::identifier, AXValue::ofText(std::move(identifier)));
}

SimulatedNodeBuilder& SimulatedNodeBuilder::description(std::string description) {
    return attribute(AXAttribute::description, AXValue::ofText(std::move(description)));
}

SimulatedNodeBuilder& SimulatedNodeBuilder::help(std::string help) {
    return attribute(AXAttribute::help, AXValue::ofText(std::move(help)));
}

// The only text setter that can make its value settable; the others always pass false.
SimulatedNodeBuilder& SimulatedNodeBuilder::value(AXValue value, bool settable) {
    return attribute(AXAttribute::value, std::move(value), settable);
}

SimulatedNodeBuilder& SimulatedNodeBuilder::valueDescription(std::string description) {
    return attribute(AXAttribute::valueDescription, AXValue::ofText(std::move(description)));
}

SimulatedNodeBuilder& SimulatedNodeBuilder::placeholder(std::string placeholder) {
    return attribute(AXAttribute::placeholderValue, AXValue::ofText(std::move(placeholder)));
}

SimulatedNodeBuilder& SimulatedNodeBuilder::url(std::string absolute) {
    return attribute(AXAttribute::url, AXValue::ofURL(std::move(absolute)));
}

SimulatedNodeBuilder& SimulatedNodeBuilder::range(double minValue, double maxValue) {
    // Two separate writes, minimum first.
    attribute(AXAttribute::minValue, AXValue::ofFloat(minValue));
    return attribute(AXAttribute::maxValue, AXValue::ofFloat(maxValue));
}

SimulatedNodeBuilder& SimulatedNodeBuilder::enabled(bool enabled) {
    return attribute(AXAttribute::enabled, AXValue::ofBoolean(enabled));
}

SimulatedNodeBuilder& SimulatedNodeBuilder::focusable() {
    // Settable, so a client can write true to it.
    return attribute(AXAttribute::focused, AXValue::ofBoolean(false), true);
}

SimulatedNodeBuilder& SimulatedNodeBuilder::editableText(std::string text) {
    // Measured before the move empties text, and counted in UTF-16 units: "héllo" gives 5, a
    // single emoji 2. The range {end, 0} is a caret after the last character, with nothing
    // selected.
    const std::int64_t end = Text::utf16Length(text);
    value(AXValue::ofText(std::move(text)), true);
    attribute(AXAttribute::selectedTextRange, AXValue::ofRange({end, 0}), true);
    // Chains into focusable, so an editable text also gets a settable AXFocused.
    return focusable();
}

SimulatedNodeBuilder& SimulatedNodeBuilder::frame(Rect frame) {
    accessibility_->setFrame(node_, frame);
    return *this;
}

SimulatedNodeBuilder& SimulatedNodeBuilder::control(Rect frame) {
    // The activation point is the frame's centre: a frame at (10, 20) of size 100 by 40 gets (60,
    // 40).
    accessibility_->setFrame(node_, frame);
    return attribute(
        AXAttribute::activationPoint,
        AXValue::ofPoint({frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2}));
}

// Every named setter ends here; settable defaults to false.
SimulatedNodeBuilder& SimulatedNodeBuilder::attribute(std::string_view name, AXValue value, bool settable) {
    accessibility_->setAttribute(node_, name, std::move(value), settable);
    return *this;
}

SimulatedNodeBuilder& SimulatedNodeBuilder::error(std::string_view name, AXError error) {
    accessibility_->setAttributeError(node_, name, error);
    return *this;
}

SimulatedNodeBuilder& SimulatedNodeBuilder::actions(std::vector<std::string> actions) {
    accessibility_->setActions(node_, std::move(actions));
    return *this;
}

SimulatedNodeBuilder& SimulatedNodeBuilder::onAction(std::string action,
                                                     SimulatedAccessibility::ActionHandler handler) {
    accessibility_->setActionHandler(node_, std::move(action), std::move(handler));
    return *this;
}

SimulatedNodeBuilder& SimulatedNodeBuilder::onWrite(std::string attribute,
                                                    SimulatedAccessibility::WriteHandler handler) {
    accessibility_->setWriteHandler(node_, std::move(attribute), std::move(handler));
    return *this;
}

} // namespace kestrio::Platform
