/*
 * Builds a simulated session on virtual time. The constructor makes a FakeClock, an accessibility
 * backend on that clock with its call log on, and one app with the given pid, which it focuses.
 * The element helpers each add one node under a parent through SimulatedNodeBuilder, set its role,
 * title, frame, enabled state and actions, and return the builder so a test can add children or
 * more attributes.
 */
#include "Support/SimulatedAppBuilder.h"

namespace kestrio::TestSupport {

using Platform::AXValue;
using Platform::SimulatedNodeBuilder;

// Members initialize in declaration order (clock_, ax_, pid_, app_), and this list depends on it:
// the backend is built on the clock, and the app node is added to the backend.
SimulatedAppBuilder::SimulatedAppBuilder(std::int32_t pid, std::string name)
    : clock_(std::make_shared<Platform::FakeClock>()),
      ax_(std::make_shared<Platform::SimulatedAccessibility>(clock_)), pid_(pid),
      app_(ax_->addApp(pid, std::move(name))) {
    // Focus starts on this app, so a test that never sets focus sees its own app as the focused
    // one.
    ax_->setFocusedApplication(pid);
    // Its tests read which accessibility calls were made.
    ax_->setCallLogEnabled(true);
}

SimulatedNodeBuilder SimulatedAppBuilder::app() const {
    return {*ax_, app_};
}

// The new app joins the same backend and clock, and focus stays on the first app.
SimulatedNodeBuilder SimulatedAppBuilder::addApp(std::int32_t pid, std::string name) const {
    return {*ax_, ax_->addApp(pid, std::move(name))};
}

// The window always goes under the fixture's own app, never under one made with addApp.
SimulatedNodeBuilder SimulatedAppBuilder::window(std::string title, Platform::Rect frame) const {
    SimulatedNodeBuilder window = app().add("AXWindow");
    window.subrole("AXStandardWindow").title(std::move(title)).frame(frame).actions({"AXRaise"});
    // The third argument true is passed for position, size and minimized but not for main.
    window.attribute("AXPosition", AXValue::ofPoint(frame.origin), true)
        .attribute("AXSize", AXValue::ofSize(frame.size), true)
        .attribute("AXMinimized", AXValue::ofBoolean(false), true)
        .attribute("AXMain", AXValue::ofBoolean(true));
    return window;
}

SimulatedNodeBuilder SimulatedAppBuilder::button(SimulatedNodeBuilder parent, std::string title,
                                                 Platform::Rect frame) const {
    SimulatedNodeBuilder button = parent.add("AXButton");
    button.title(std::move(title)).control(frame).enabled(true).focusable().actions({"AXPress"});
    return button;
}

SimulatedNodeBuilder SimulatedAppBuilder::textField(SimulatedNodeBuilder parent, std::string text,
                                                    Platform::Rect frame) const {
    SimulatedNodeBuilder field = parent.add("AXTextField");
    field.editableText(std::move(text)).control(frame).enabled(true);
    return field;
}

// A label gets only its text value, with no frame, enabled state or actions.
SimulatedNodeBuilder SimulatedAppBuilder::staticText(SimulatedNodeBuilder parent, std::string text) const {
    SimulatedNodeBuilder label = parent.add("AXStaticText");
    label.value(AXValue::ofText(std::move(text)));
    return label;
}

} // namespace kestrio::TestSupport
