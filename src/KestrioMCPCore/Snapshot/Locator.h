#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrio {

// What is remembered of an element so it can be found again after its app rebuilt it.
struct Locator {
    // The raw role.
    std::string role;
    std::optional<std::string> identifier;
    std::optional<std::string> title;
    // How many earlier siblings share the raw role; 0 for the first of its role and for the root.
    std::int64_t siblingIndex = 0;
    // Raw roles of the ancestors, nearest first; empty for the root.
    std::vector<std::string> parentRoles;

    friend bool operator==(const Locator&, const Locator&) = default;
};

} // namespace kestrio
