#pragma once

#include <cstdint>

namespace kestrio {

// One key with its modifiers: a virtual key code and the modifier bits (Platform::EventFlagMask)
// that travel as flags on its key-down and key-up events.
struct KeyChord {
    std::uint16_t keyCode = 0;
    std::uint64_t flags = 0;

    bool operator==(const KeyChord&) const = default;
};

} // namespace kestrio
