/*
 * Describes the demo desktop's four apps and one simulated phone as plain spec values, then make
 * puts them together. make installs every app spec in a new SimDesktop, launches three of them and
 * adds the phone. The specs give window frames as origin and size, launch hooks from DemoAppTrees
 * that fill in each app's accessibility tree, and which documents or URL schemes an app accepts.
 * Each launch names an app that the install loop above it has already installed.
 */
#include "Platform/Sim/DemoDesktop.h"

#include "Platform/Sim/DemoAppTrees.h"

namespace kestrio::Platform::DemoDesktop {

SimAppSpec calculator() {
    SimAppSpec app;
    app.bundleId = calculatorBundleId;
    app.name = "Calculator";
    app.bundlePath = "/Applications/Calculator.app";
    app.windows = {SimWindowSpec{"Calculator", Rect{{80, 90}, {232, 320}}}};
    app.onLaunch = DemoAppTrees::calculator;
    return app;
}

SimAppSpec textEditor() {
    SimAppSpec app;
    app.bundleId = textEditorBundleId;
    app.name = "Text Editor";
    app.bundlePath = "/Applications/Text Editor.app";
    app.windows = {SimWindowSpec{"Untitled", Rect{{360, 110}, {640, 480}}}};
    app.onLaunch = DemoAppTrees::textEditor;
    app.opensDocuments = true;
    app.urlSchemes = {"file"};
    return app;
}

SimAppSpec settings() {
    SimAppSpec app;
    app.bundleId = settingsBundleId;
    app.name = "Settings";
    app.bundlePath = "/Applications/Settings.app";
    app.windows = {SimWindowSpec{"Settings", Rect{{200, 140}, {720, 520}}}};
    app.onLaunch = DemoAppTrees::settings;
    app.urlSchemes = {"x-kestrio-settings"};
    return app;
}

// The helper has no windows and no launch hook, and runs as an accessory app.
SimAppSpec menuHelper() {
    SimAppSpec app;
    app.bundleId = menuHelperBundleId;
    app.name = "Menu Helper";
    app.bundlePath = "/Applications/Menu Helper.app";
    app.policy = ActivationPolicy::accessory;
    return app;
}

SimDevice phone() {
    SimDevice device;
    device.udid = phoneUdid;
    device.name = "Demo Phone 15";
    device.runtime = "com.apple.CoreSimulator.SimRuntime.iOS-17-5";
    device.pasteboard = "Hello from the simulator";
    device.installedBundleIds = {"local.kestrio.demo.mobile.notes", "local.kestrio.demo.mobile.weather"};
    return device;
}

std::shared_ptr<SimDesktop> make(std::shared_ptr<Clock> clock) {
    auto desktop = std::make_shared<SimDesktop>(std::move(clock));
    // Each spec is copied out of the initializer list into the loop variable and then moved into
    // install.
    for (SimAppSpec app : {calculator(), textEditor(), settings(), menuHelper()}) {
        desktop->install(std::move(app));
    }
    // The helper is launched first and without activation; the calculator and the editor follow
    // with default options.
    desktop->launch(menuHelperBundleId, {.activate = false});
    desktop->launch(calculatorBundleId, {});
    desktop->launch(textEditorBundleId, {});
    desktop->addDevice(phone());
    return desktop;
}

} // namespace kestrio::Platform::DemoDesktop
