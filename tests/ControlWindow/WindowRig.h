#pragma once

#include "ControlApp/AppModelRig.h"
#include "ControlWindow/ControlWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>

#include <memory>
#include <string>

namespace kestrio::TestSupport {

// The toolkit's application of the test program, drawing offscreen unless the environment names
// another platform.
inline QApplication& windowApplication() {
    static int argc = 1;
    static char name[] = "kestrio-window-tests";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Never destroyed: the test library's own input devices go at exit, after any static application.
    static auto* application = new QApplication(argc, argv);
    return *application;
}

// The window over a model over fakes (see AppModelRig), not yet shown.
struct WindowRig : AppModelRig {
    QApplication& application = windowApplication();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<ControlWindow> window;

    explicit WindowRig(const std::string& at = bundle) : model(makeModel(at)) {
        window = std::make_unique<ControlWindow>(*model);
    }

    // The widget of that type whose text is `text`; null when there is none.
    template <typename Widget> Widget* withText(const std::string& text) const {
        for (Widget* widget : window->findChildren<Widget*>()) {
            if (widget->text() == QString::fromStdString(text)) {
                return widget;
            }
        }
        return nullptr;
    }
    QAbstractButton* button(const std::string& text) const { return withText<QAbstractButton>(text); }
    QLabel* label(const std::string& text) const { return withText<QLabel>(text); }
    // Whether the widget would be seen with the window on screen.
    bool shown(const QWidget* widget) const { return widget != nullptr && widget->isVisibleTo(window.get()); }
    // The number of messages of that kind the host received.
    std::size_t sent(const std::string& selector) {
        std::size_t count = 0;
        for (const auto& message : host().messages) {
            count += message.selector == selector ? 1 : 0;
        }
        return count;
    }
    // Settings as the host answers a load with them.
    void loadSettings(const ActivityConfig& config) {
        model->loadActivityConfig();
        answer("activityConfig", config.jsonString());
    }
};

} // namespace kestrio::TestSupport
