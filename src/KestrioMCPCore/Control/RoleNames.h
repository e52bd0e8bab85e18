#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

// The short type words an agent sees in place of accessibility role names.
namespace kestrio::RoleNames {

// Names whose word is not derived by rule: "AXStandardWindow" -> "window" and two more.
const std::unordered_map<std::string, std::string>& aliases();

// The subrole when given and not empty, else the role: its alias, or the name without a leading "AX"
// and with its first character lower-cased ("AXRadioButton" -> "radioButton").
std::string humanize(std::string_view role, std::optional<std::string_view> subrole = std::nullopt);
std::string humanizeBaseRole(std::string_view role);

// The rule behind the words without the aliases, shared with the state words: the name without a
// leading "AX", its first character lower-cased ("AXFocused" -> "focused").
std::string humanizeName(std::string_view name);

} // namespace kestrio::RoleNames
