/*
 * Lists a node's state words from its boolean attributes. E.g. {AXEnabled: false, AXFocused: true,
 * AXSelected: false} gives ["disabled", "focused"]. AXEnabled true adds nothing.
 */
#include "KestrioMCPCore/Control/StateNames.h"

#include "KestrioMCPCore/Control/RoleNames.h"

#include <algorithm>
#include <string_view>

namespace kestrio::StateNames {

namespace {

constexpr std::string_view disabledWord = "disabled";

} // namespace

std::vector<std::string> render(const std::map<std::string, bool>& attributes) {
    std::vector<std::string> words;
    for (const auto& [name, value] : attributes) {
        if (name == "AXDisclosing") {
            continue;
        }
        if (name == "AXEnabled") {
            if (!value) {
                words.emplace_back(disabledWord);
            }
            continue;
        }
        if (!value) {
            continue;
        }
        words.push_back(RoleNames::humanizeName(name));
    }
    // The map is ordered by attribute name, not by word, and "disabled" breaks that order; hence
    // the sort.
    std::sort(words.begin(), words.end());
    return words;
}

} // namespace kestrio::StateNames
