#pragma once

#include "Platform/Clock.h"
#include "Platform/Simulated/SimulatedDesktop.h"

#include <memory>

// The built-in desktop the development server runs on: a calculator, a text editor and a settings app
// (regular apps), a menu-bar helper (an accessory app) and one booted simulator device.
namespace kestrio::Platform::DemoDesktop {

inline constexpr const char* calculatorBundleId = "local.kestrio.demo.calculator";
inline constexpr const char* textEditorBundleId = "local.kestrio.demo.texteditor";
inline constexpr const char* settingsBundleId = "local.kestrio.demo.settings";
inline constexpr const char* menuHelperBundleId = "local.kestrio.demo.menuhelper";

inline constexpr const char* phoneUdid = "6F1C2A7E-3B4D-4E5F-8A9B-0C1D2E3F4A5B";

// The installed apps, for extensions that give them more to show (hooks run at each launch).
SimulatedAppSpec calculator();
SimulatedAppSpec textEditor();
SimulatedAppSpec settings();
SimulatedAppSpec menuHelper();
SimulatedDevice phone();

// Everything installed; the calculator, the text editor (frontmost) and the helper running; the
// settings app waiting to be opened.
std::shared_ptr<SimulatedDesktop> make(std::shared_ptr<Clock> clock);

} // namespace kestrio::Platform::DemoDesktop
