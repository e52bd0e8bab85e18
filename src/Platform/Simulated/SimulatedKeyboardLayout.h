#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The simulated session's keyboard layout, US (ANSI): what a key types when its event carries no
// Unicode text of its own. Only the keys that type a character are in it: letters, digits,
// punctuation and the space bar. Pure; any thread.
namespace kestrio::Platform::SimulatedKeyboardLayout {

// The character the key with this virtual key code types, its shifted one with `shift` (capitals and
// the symbols above the digits and punctuation). Nothing for a key that types no character.
std::optional<std::string_view> character(std::uint16_t keyCode, bool shift);

} // namespace kestrio::Platform::SimulatedKeyboardLayout
