/*
 * Builds a simulated session on virtual time. The constructor makes a FakeClock, an accessibility
 * backend on that clock, and one app with the given pid, which it focuses. The element helpers
 * each add one node under a parent through SimNodeBuilder, set its role, title, frame, enabled
 * state and actions, and return the builder so a test can add children or further attributes.
 */
#include "Support/SimAppBuilder.h"

namespace kestrio::Testing {

using Platform::AXValue;
using Platform::SimNodeBuilder;

// Members initialize in declaration order (clock_, ax_, pid_, app_), and this list depends on it:
// the backend needs the clock, and the app node needs the backend.
SimAppBuilder::SimAppBuilder(std::int32_t pid, std::string name)
    : clock_(std::make_shared<Platform::FakeClock>()),
      ax_(std::make_shared<Platform::SimAccessibility>(clock_)), pid_(pid),
      app_(ax_->addApp(pid, std::move(name))) {
    // Focus starts on this app, so a test that never sets focus sees its own app as the focused
    // one.
    ax_->setFocusedApplication(pid);
}

SimNodeBuilder SimAppBuilder::app() const {
    return {*ax_, app_};
}

// The new app shares the backend and clock, and focus stays on the first app.
SimNodeBuilder SimAppBuilder::addApp(std::int32_t pid, std::string name) const {
    return {*ax_, ax_->addApp(pid, std::move(name))};
}

// The window always goes under the fixture's own app, never under an app made with addApp.
SimNodeBuilder SimAppBuilder::window(std::string title, Platform::Rect frame) const {
    SimNodeBuilder window = app().add("AXWindow");
    window.subrole("AXStandardWindow").title(std::move(title)).frame(frame).actions({"AXRaise"});
    window.attribute("AXPosition", AXValue::ofPoint(frame.origin), true)
        .attribute("AXSize", AXValue::ofSize(frame.size), true)
        .attribute("AXMinimized", AXValue::ofBoolean(false), true)
        .attribute("AXMain", AXValue::ofBoolean(true));
    return window;
}

SimNodeBuilder SimAppBuilder::button(SimNodeBuilder parent, std::string title, Platform::Rect frame) const {
    SimNodeBuilder button = parent.add("AXButton");
    button.title(std::move(title)).control(frame).enabled(true).focusable().actions({"AXPress"});
    return button;
}

SimNodeBuilder SimAppBuilder::textField(SimNodeBuilder parent, std::string text, Platform::Rect frame) const {
    SimNodeBuilder field = parent.add("AXTextField");
    field.editableText(std::move(text)).control(frame).enabled(true);
    return field;
}

// A label gets only its text value, with no frame, enabled state or actions.
SimNodeBuilder SimAppBuilder::staticText(SimNodeBuilder parent, std::string text) const {
    SimNodeBuilder label = parent.add("AXStaticText");
    label.value(AXValue::ofText(std::move(text)));
    return label;
}

} // namespace kestrio::Testing
