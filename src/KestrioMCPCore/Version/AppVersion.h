/*
 * Build-time version constants; displayString repeats the other two as BuildInfo::displayString
 * joins them.
 */
#pragma once

#include <string_view>

namespace kestrio::AppVersion {

inline constexpr std::string_view marketingVersion = "0.2.44";
inline constexpr std::string_view buildNumber = "46";
inline constexpr std::string_view displayString = "0.2.44 (46)";

} // namespace kestrio::AppVersion
