#include "KestrioMCPCore/Control/StateNames.h"

#include "Text/Text.h"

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
        const std::string_view bare = std::string_view(name).starts_with("AX")
                                          ? std::string_view(name).substr(2)
                                          : std::string_view(name);
        words.push_back(Text::lowercasedFirstCharacter(bare));
    }
    std::sort(words.begin(), words.end());
    return words;
}

} // namespace kestrio::StateNames
