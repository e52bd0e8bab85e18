/*
 * Builds the demo desktop. Spec functions describe four apps and one simulated device, and make
 * installs them into a new SimulatedDesktop that shares the given clock. Each app with an onLaunch
 * hook builds its accessibility tree when it launches. The menu helper sets neither windows nor a
 * hook. Launch order matters: the helper starts first without activation, then the calculator, and
 * the text editor last.
 */
#include "Platform/Simulated/DemoDesktop.h"

#include "Platform/Simulated/DemoAppTrees.h"

namespace kestrio::Platform::DemoDesktop {

SimulatedAppSpec calculator() {
    SimulatedAppSpec app;
    app.bundleId = calculatorBundleId;
    app.name = "Calculator";
    app.bundlePath = "/Applications/Calculator.app";
    app.windows = {SimulatedWindowSpec{"Calculator", Rect{{80, 90}, {232, 320}}}};
    app.onLaunch = DemoAppTrees::calculator;
    return app;
}

SimulatedAppSpec textEditor() {
    SimulatedAppSpec app;
    app.bundleId = textEditorBundleId;
    app.name = "Text Editor";
    app.bundlePath = "/Applications/Text Editor.app";
    app.windows = {SimulatedWindowSpec{"Untitled", Rect{{360, 110}, {640, 480}}}};
    app.onLaunch = DemoAppTrees::textEditor;
    // Of the four apps, only the text editor opens documents and claims the file URL scheme.
    app.opensDocuments = true;
    app.urlSchemes = {"file"};
    return app;
}

SimulatedAppSpec settings() {
    SimulatedAppSpec app;
    app.bundleId = settingsBundleId;
    app.name = "Settings";
    app.bundlePath = "/Applications/Settings.app";
    app.windows = {SimulatedWindowSpec{"Settings", Rect{{200, 140}, {720, 520}}}};
    app.onLaunch = DemoAppTrees::settings;
    app.urlSchemes = {"x-kestrio-settings"};
    return app;
}

SimulatedAppSpec menuHelper() {
    SimulatedAppSpec app;
    app.bundleId = menuHelperBundleId;
    app.name = "Menu Helper";
    app.bundlePath = "/Applications/Menu Helper.app";
    // The helper has no windows and no launch hook, only the accessory policy.
    app.policy = ActivationPolicy::accessory;
    return app;
}

SimulatedDevice phone() {
    SimulatedDevice device;
    device.udid = phoneUdid;
    device.name = "Demo Phone 15";
    device.runtime = "com.apple.CoreSimulator.SimRuntime.iOS-17-5";
    device.pasteboard = "Hello from the simulator";
    device.installedBundleIds = {"local.kestrio.demo.mobile.notes", "local.kestrio.demo.mobile.weather"};
    return device;
}

std::shared_ptr<SimulatedDesktop> make(std::shared_ptr<Clock> clock) {
    auto desktop = std::make_shared<SimulatedDesktop>(std::move(clock));
    // Each spec is copied out of the list and then moved into install.
    for (SimulatedAppSpec app : {calculator(), textEditor(), settings(), menuHelper()}) {
        desktop->install(std::move(app));
    }
    // The helper is launched with activate set to false, while the two regular apps below use
    // default options.
    desktop->launch(menuHelperBundleId, {.activate = false});
    desktop->launch(calculatorBundleId, {});
    desktop->launch(textEditorBundleId, {});
    desktop->addDevice(phone());
    return desktop;
}

} // namespace kestrio::Platform::DemoDesktop
