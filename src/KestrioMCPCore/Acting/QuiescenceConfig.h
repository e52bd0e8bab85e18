#pragma once

#include <cstdint>

namespace kestrio {

// The settle engine's three time windows, stored as given (every caller uses 400, 3000, 3000).
struct QuiescenceConfig {
    // How long the UI must stay unchanged to count as quiet.
    std::int64_t idleMs = 0;
    // The longest wait for quiet once a change has been seen.
    std::int64_t capMs = 0;
    // The longest wait for the first change after the action.
    std::int64_t firstChangeMs = 0;

    bool operator==(const QuiescenceConfig&) const = default;
};

} // namespace kestrio
