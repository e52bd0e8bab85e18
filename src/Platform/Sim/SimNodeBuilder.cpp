/*
 * Implements the fluent builder's calls as thin writes into a SimAccessibility backend, keyed by
 * this builder's node id. Setters store one or two attributes and return *this so that calls
 * chain. add and submenu instead make a new node and return a fresh builder for it, while this
 * builder stays on its own node. Text setters wrap their strings with AXValue::ofText. Only value,
 * attribute with a true flag, focusable and editableText make an attribute settable.
 */
#include "Platform/Sim/SimNodeBuilder.h"

namespace kestrio::Platform {

SimNodeBuilder SimNodeBuilder::add(std::string role) const {
    // The backend attaches the child under node_; because a new builder is returned, calls chained
    // after add write to the child.
    return SimNodeBuilder(*accessibility_, accessibility_->addNode(node_, std::move(role)));
}

SimNodeBuilder SimNodeBuilder::submenu() const {
    // The menu is made detached rather than as a child, then linked to this item through
    // setSubmenu; AXCancel is its one action.
    SimNodeBuilder menu(*accessibility_, accessibility_->addDetachedNode(node_, "AXMenu"));
    menu.actions({"AXCancel"});
    accessibility_->setSubmenu(node_, menu.id());
    return menu;
}

SimNodeBuilder& SimNodeBuilder::subrole(std::string subrole) {
    return attribute("AXSubrole", AXValue::ofText(std::move(subrole)));
}

SimNodeBuilder& SimNodeBuilder::title(std::string title) {
    return attribute("AXTitle", AXValue::ofText(std::move(title)));
}

SimNodeBuilder& SimNodeBuilder::identifier(std::string identifier) {
    return attribute("AXIdentifier", AXValue::ofText(std::move(identifier)));
}

SimNodeBuilder& SimNodeBuilder::description(std::string description) {
    return attribute("AXDescription", AXValue::ofText(std::move(description)));
}

SimNodeBuilder& SimNodeBuilder::help(std::string help) {
    return attribute("AXHelp", AXValue::ofText(std::move(help)));
}

SimNodeBuilder& SimNodeBuilder::value(AXValue value, bool settable) {
    return attribute("AXValue", std::move(value), settable);
}

SimNodeBuilder& SimNodeBuilder::valueDescription(std::string description) {
    return attribute("AXValueDescription", AXValue::ofText(std::move(description)));
}

SimNodeBuilder& SimNodeBuilder::placeholder(std::string placeholder) {
    return attribute("AXPlaceholderValue", AXValue::ofText(std::move(placeholder)));
}

SimNodeBuilder& SimNodeBuilder::url(std::string absolute) {
    return attribute("AXURL", AXValue::ofURL(std::move(absolute)));
}

SimNodeBuilder& SimNodeBuilder::range(double minValue, double maxValue) {
    // Two separate float attributes, the minimum first.
    attribute("AXMinValue", AXValue::ofFloat(minValue));
    return attribute("AXMaxValue", AXValue::ofFloat(maxValue));
}

SimNodeBuilder& SimNodeBuilder::enabled(bool enabled) {
    return attribute("AXEnabled", AXValue::ofBoolean(enabled));
}

SimNodeBuilder& SimNodeBuilder::focusable() {
    // Starts false but is settable, so a client can give the element the focus by writing it.
    return attribute("AXFocused", AXValue::ofBoolean(false), true);
}

SimNodeBuilder& SimNodeBuilder::editableText(std::string text) {
    // The length is taken before text is moved into the value, because the move leaves text
    // unspecified; the range {end, 0} is the caret at the end with nothing selected.
    const std::int64_t end = SimAccessibility::utf16Length(text);
    value(AXValue::ofText(std::move(text)), true);
    attribute("AXSelectedTextRange", AXValue::ofRange({end, 0}), true);
    return focusable();
}

SimNodeBuilder& SimNodeBuilder::frame(Rect frame) {
    accessibility_->setFrame(node_, frame);
    return *this;
}

SimNodeBuilder& SimNodeBuilder::control(Rect frame) {
    // For a frame at {80, 90} sized {232, 320}, the activation point comes out at {196, 250}.
    accessibility_->setFrame(node_, frame);
    return attribute("AXActivationPoint", AXValue::ofPoint({frame.origin.x + frame.size.width / 2,
                                                            frame.origin.y + frame.size.height / 2}));
}

SimNodeBuilder& SimNodeBuilder::attribute(std::string name, AXValue value, bool settable) {
    accessibility_->setAttribute(node_, std::move(name), std::move(value), settable);
    return *this;
}

SimNodeBuilder& SimNodeBuilder::error(std::string name, AXError error) {
    // Hands the backend an error for the named attribute in place of a value.
    accessibility_->setAttributeError(node_, std::move(name), error);
    return *this;
}

SimNodeBuilder& SimNodeBuilder::actions(std::vector<std::string> actions) {
    accessibility_->setActions(node_, std::move(actions));
    return *this;
}

SimNodeBuilder& SimNodeBuilder::onAction(std::string action, SimAccessibility::ActionHandler handler) {
    accessibility_->setActionHandler(node_, std::move(action), std::move(handler));
    return *this;
}

SimNodeBuilder& SimNodeBuilder::onWrite(std::string attribute, SimAccessibility::WriteHandler handler) {
    accessibility_->setWriteHandler(node_, std::move(attribute), std::move(handler));
    return *this;
}

} // namespace kestrio::Platform
