#include "Platform/Simulated/SimulatedNodeBuilder.h"

namespace kestrio::Platform {

SimulatedNodeBuilder SimulatedNodeBuilder::add(std::string role) const {
    return SimulatedNodeBuilder(*accessibility_, accessibility_->addNode(node_, std::move(role)));
}

SimulatedNodeBuilder SimulatedNodeBuilder::submenu() const {
    SimulatedNodeBuilder menu(*accessibility_, accessibility_->addDetachedNode(node_, "AXMenu"));
    menu.actions({"AXCancel"});
    accessibility_->setSubmenu(node_, menu.id());
    return menu;
}

SimulatedNodeBuilder& SimulatedNodeBuilder::subrole(std::string subrole) {
    return attribute("AXSubrole", AXValue::ofText(std::move(subrole)));
}

SimulatedNodeBuilder& SimulatedNodeBuilder::title(std::string title) {
    return attribute("AXTitle", AXValue::ofText(std::move(title)));
}

SimulatedNodeBuilder& SimulatedNodeBuilder::identifier(std::string identifier) {
    return attribute("AXIdentifier", AXValue::ofText(std::move(identifier)));
}

SimulatedNodeBuilder& SimulatedNodeBuilder::description(std::string description) {
    return attribute("AXDescription", AXValue::ofText(std::move(description)));
}

SimulatedNodeBuilder& SimulatedNodeBuilder::help(std::string help) {
    return attribute("AXHelp", AXValue::ofText(std::move(help)));
}

SimulatedNodeBuilder& SimulatedNodeBuilder::value(AXValue value, bool settable) {
    return attribute("AXValue", std::move(value), settable);
}

SimulatedNodeBuilder& SimulatedNodeBuilder::valueDescription(std::string description) {
    return attribute("AXValueDescription", AXValue::ofText(std::move(description)));
}

SimulatedNodeBuilder& SimulatedNodeBuilder::placeholder(std::string placeholder) {
    return attribute("AXPlaceholderValue", AXValue::ofText(std::move(placeholder)));
}

SimulatedNodeBuilder& SimulatedNodeBuilder::url(std::string absolute) {
    return attribute("AXURL", AXValue::ofURL(std::move(absolute)));
}

SimulatedNodeBuilder& SimulatedNodeBuilder::range(double minValue, double maxValue) {
    attribute("AXMinValue", AXValue::ofFloat(minValue));
    return attribute("AXMaxValue", AXValue::ofFloat(maxValue));
}

SimulatedNodeBuilder& SimulatedNodeBuilder::enabled(bool enabled) {
    return attribute("AXEnabled", AXValue::ofBoolean(enabled));
}

SimulatedNodeBuilder& SimulatedNodeBuilder::focusable() {
    return attribute("AXFocused", AXValue::ofBoolean(false), true);
}

SimulatedNodeBuilder& SimulatedNodeBuilder::editableText(std::string text) {
    const std::int64_t end = SimulatedAccessibility::utf16Length(text);
    value(AXValue::ofText(std::move(text)), true);
    attribute("AXSelectedTextRange", AXValue::ofRange({end, 0}), true);
    return focusable();
}

SimulatedNodeBuilder& SimulatedNodeBuilder::frame(Rect frame) {
    accessibility_->setFrame(node_, frame);
    return *this;
}

SimulatedNodeBuilder& SimulatedNodeBuilder::control(Rect frame) {
    accessibility_->setFrame(node_, frame);
    return attribute("AXActivationPoint", AXValue::ofPoint({frame.origin.x + frame.size.width / 2,
                                                            frame.origin.y + frame.size.height / 2}));
}

SimulatedNodeBuilder& SimulatedNodeBuilder::attribute(std::string name, AXValue value, bool settable) {
    accessibility_->setAttribute(node_, std::move(name), std::move(value), settable);
    return *this;
}

SimulatedNodeBuilder& SimulatedNodeBuilder::error(std::string name, AXError error) {
    accessibility_->setAttributeError(node_, std::move(name), error);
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
