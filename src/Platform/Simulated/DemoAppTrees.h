#pragma once

#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedNodeBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

// The accessibility trees of the demo desktop's apps, filled in by their launch hooks into the
// application and window elements the desktop made. Each app behaves as a person expects: the
// calculator computes, the editor edits and its menus open, the settings controls change.
namespace kestrio::Platform::DemoAppTrees {

// Launch hooks (SimulatedAppSpec::onLaunch).
void calculator(SimulatedDesktop& desktop, std::int32_t pid);
void textEditor(SimulatedDesktop& desktop, std::int32_t pid);
void settings(SimulatedDesktop& desktop, std::int32_t pid);

// Identifiers tests and demos look elements up by.
inline constexpr const char* calculatorDisplay = "calculator.display";
inline constexpr const char* editorText = "editor.text";
inline constexpr const char* editorStatus = "editor.status";
inline constexpr const char* editorFind = "editor.find";
inline constexpr const char* editorExportSheet = "editor.export";
inline constexpr const char* settingsUpdateStatus = "settings.updateStatus";
inline constexpr const char* settingsVolume = "settings.volume";
inline constexpr const char* settingsNotifications = "settings.notifications";
inline constexpr const char* settingsTheme = "settings.theme";
inline constexpr const char* settingsSidebar = "settings.sidebar";
inline constexpr const char* settingsHistory = "settings.history";
inline constexpr const char* settingsDeviceName = "settings.deviceName";
inline constexpr const char* settingsAutoLock = "settings.autoLock";
inline constexpr const char* settingsCheckAgain = "settings.checkAgain";
inline constexpr const char* settingsPassword = "settings.password";

// --- Parts the apps share -----------------------------------------------------------------------

// The app's first window element, as the desktop made it.
SimulatedNodeBuilder firstWindow(SimulatedAccessibility& accessibility, std::int32_t pid);
Rect frameOf(const SimulatedAccessibility& accessibility, SimulatedNodeId node);
// Close, minimise and zoom buttons in the window's title bar; closing and minimising reach the
// desktop's window list too.
void addTitleBarButtons(SimulatedDesktop& desktop, SimulatedNodeBuilder window);
// The app's menu bar along the top of the screen, one item per title, each with its (closed) menu.
std::vector<SimulatedNodeBuilder> addMenuBar(SimulatedNodeBuilder app,
                                             const std::vector<std::string>& titles);
// An item of a menu; its frame follows the items already there.
SimulatedNodeBuilder addMenuItem(SimulatedNodeBuilder menu, std::string title,
                                 SimulatedAccessibility::ActionHandler onChoose = {});
// A menu that opens beside the item when the item is pressed.
SimulatedNodeBuilder addNestedMenu(SimulatedNodeBuilder item);
// Shows a text as the value of a read-only element (a display that shows a result, say).
void showText(SimulatedAccessibility& accessibility, std::int32_t pid, const char* identifier,
              std::string text);

} // namespace kestrio::Platform::DemoAppTrees
