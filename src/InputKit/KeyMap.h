#pragma once

#include "InputKit/KeyChord.h"

#include <optional>
#include <string_view>

// Human-readable key combinations ("cmd+shift+z", "return", "cmd++") to key chords, over a small fixed
// vocabulary: 80 key names on the US keyboard layout and 9 modifier names, matched in lower case.
namespace kestrio::KeyMap {

// The chord a text names: modifier names and one key name joined by "+", blanks around the parts
// allowed, a trailing "+" naming the plus key (which adds shift). Nothing when the text names no valid
// chord. Pure; any thread.
std::optional<KeyChord> parse(std::string_view text);

} // namespace kestrio::KeyMap
