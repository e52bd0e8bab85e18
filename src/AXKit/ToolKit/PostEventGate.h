#pragma once

#include "Platform/Services.h"

#include <string>
#include <string_view>

// The second gate of the two acting tools that post input (click and type), right after the
// accessibility gate: without the permission to post events they answer a fixed compact text and do
// nothing else.
namespace kestrio::PostEventGate {

inline constexpr std::string_view errorCode = "post_event_access_denied";
inline constexpr std::string_view howToFix =
    "Grant Accessibility (post-event access) to the host in System Settings ‣ Privacy & Security ‣ "
    "Accessibility";

// One line, members in order: "success", "error", "howToFix".
std::string deniedText();

// Whether this process may post events; false on a platform without an event poster. Asks nobody.
bool granted(const Platform::Services& platform);

} // namespace kestrio::PostEventGate
