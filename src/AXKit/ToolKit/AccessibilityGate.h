#pragma once

#include <string>
#include <string_view>

// The first thing every accessibility tool but kill does in a call, before it reads any argument:
// without the Accessibility grant it answers a fixed compact text and does nothing else.
namespace kestrio::AccessibilityGate {

inline constexpr std::string_view errorCode = "accessibility_not_granted";
inline constexpr std::string_view howToFix =
    "Grant Accessibility to the host in System Settings ‣ Privacy & Security ‣ Accessibility";
// Opens the Accessibility pane of the Privacy & Security settings.
inline constexpr std::string_view deepLink =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";

// The two families answer the same object, the app-level and acting tools with "success": false first.
enum class Family { elementTools, controlAppTools };

// One line, members in order: ["success",] "error", "howToFix", "deepLink".
const std::string& notGrantedText(Family family);

} // namespace kestrio::AccessibilityGate
