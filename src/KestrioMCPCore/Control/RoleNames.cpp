/*
 * Turns accessibility role and subrole names into short words. A fixed alias table is tried first;
 * otherwise the general rule strips the prefix and lower-cases the first character. The state
 * words reuse that same rule through humanizeName.
 */
#include "KestrioMCPCore/Control/RoleNames.h"

#include "Text/Text.h"

namespace kestrio::RoleNames {

namespace {

constexpr std::string_view accessibilityPrefix = "AX";

} // namespace

const std::unordered_map<std::string, std::string>& aliases() {
    static const std::unordered_map<std::string, std::string> table = {
        {"AXStandardWindow", "window"},
        {"AXTabButton", "tab"},
        {"AXOpaqueProviderList", "tablist"},
    };
    return table;
}

std::string humanize(std::string_view role, std::optional<std::string_view> subrole) {
    // A subrole that is present but empty falls back to the role; e.g. role "AXButton" with
    // subrole "" gives "button".
    const std::string_view name = subrole && !subrole->empty() ? *subrole : role;
    const auto& table = aliases();
    // The table is keyed by std::string, so the view is copied into a string for each lookup.
    if (const auto alias = table.find(std::string(name)); alias != table.end()) {
        return alias->second;
    }
    return humanizeName(name);
}

std::string humanizeBaseRole(std::string_view role) {
    return humanize(role, std::nullopt);
}

std::string humanizeName(std::string_view name) {
    // A name without the prefix only has its first character lower-cased; e.g. "Focused" becomes
    // "focused".
    const std::string_view bare =
        name.starts_with(accessibilityPrefix) ? name.substr(accessibilityPrefix.size()) : name;
    return Text::lowercasedFirstCharacter(bare);
}

} // namespace kestrio::RoleNames
