#pragma once

#include "KestrioMCPCore/Snapshot/AncestorRoles.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kestrio {

// What is remembered of an element so it can be found again after its app rebuilt it.
struct Locator {
    // The raw role.
    std::string role;
    std::optional<std::string> identifier;
    std::optional<std::string> title;
    // How many earlier siblings share the raw role; 0 for the first of its role and for the root.
    std::int64_t siblingIndex = 0;
    // Raw roles of the ancestors, nearest first; empty for the root. Shared with the locators of the
    // element's relatives in the same snapshot.
    AncestorRoles parentRoles;

    friend bool operator==(const Locator&, const Locator&) = default;
};

} // namespace kestrio
