#include "InputKit/KeyMap.h"

#include "Platform/EventPoster.h"
#include "Text/Text.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace kestrio::KeyMap {

namespace {

namespace Mask = Platform::EventFlagMask;

template <typename Value, std::size_t N> using NameTable = std::array<std::pair<std::string_view, Value>, N>;

constexpr NameTable<std::uint64_t, 9> modifiers = {{
    {"cmd", Mask::command},
    {"command", Mask::command},
    {"shift", Mask::shift},
    {"opt", Mask::alternate},
    {"option", Mask::alternate},
    {"alt", Mask::alternate},
    {"ctrl", Mask::control},
    {"control", Mask::control},
    {"fn", Mask::secondaryFn},
}};

// Virtual key codes of the US (ANSI) layout; several names are synonyms of one key.
constexpr NameTable<std::uint16_t, 80> keyCodes = {{
    // letters
    {"a", 0},
    {"s", 1},
    {"d", 2},
    {"f", 3},
    {"h", 4},
    {"g", 5},
    {"z", 6},
    {"x", 7},
    {"c", 8},
    {"v", 9},
    {"b", 11},
    {"q", 12},
    {"w", 13},
    {"e", 14},
    {"r", 15},
    {"y", 16},
    {"t", 17},
    {"o", 31},
    {"u", 32},
    {"i", 34},
    {"p", 35},
    {"l", 37},
    {"j", 38},
    {"k", 40},
    {"n", 45},
    {"m", 46},
    // digits
    {"1", 18},
    {"2", 19},
    {"3", 20},
    {"4", 21},
    {"6", 22},
    {"5", 23},
    {"9", 25},
    {"7", 26},
    {"8", 28},
    {"0", 29},
    // punctuation
    {"=", 24},
    {"-", 27},
    {"]", 30},
    {"'", 39},
    {";", 41},
    {"\\", 42},
    {",", 43},
    {"/", 44},
    {".", 47},
    {"`", 50},
    {"[", 33},
    // named keys: "enter" is the main Return key, "delete" the backward delete
    {"plus", 24},
    {"equal", 24},
    {"equals", 24},
    {"minus", 27},
    {"return", 36},
    {"enter", 36},
    {"tab", 48},
    {"space", 49},
    {"delete", 51},
    {"backspace", 51},
    {"escape", 53},
    {"esc", 53},
    {"left", 123},
    {"right", 124},
    {"down", 125},
    {"up", 126},
    {"home", 115},
    {"end", 119},
    {"pageup", 116},
    {"pagedown", 121},
    {"forwarddelete", 117},
    // function keys
    {"f1", 122},
    {"f2", 120},
    {"f3", 99},
    {"f4", 118},
    {"f5", 96},
    {"f6", 97},
    {"f7", 98},
    {"f8", 100},
    {"f9", 101},
    {"f10", 109},
    {"f11", 103},
    {"f12", 111},
}};

// The key that carries "=" and "+": named by a trailing "+", and always pressed with shift.
constexpr std::string_view plusKey = "plus";

template <typename Value, std::size_t N>
std::optional<Value> lookUp(const NameTable<Value, N>& table, std::string_view name) {
    const auto found =
        std::find_if(table.begin(), table.end(), [&](const auto& row) { return row.first == name; });
    if (found == table.end()) {
        return std::nullopt;
    }
    return found->second;
}

} // namespace

std::optional<KeyChord> parse(std::string_view text) {
    const std::string lower = Text::lowercased(text);
    // Every piece but the last must be a modifier; the last is the key. Pieces are read one behind, so
    // a piece is judged once the next one shows whether it was the last.
    std::uint64_t flags = 0;
    std::optional<std::string_view> previous;
    const auto take = [&](std::string_view piece) {
        const std::string_view name = Text::trimmedSpacesAndTabs(piece);
        if (name.empty()) {
            return true;
        }
        if (previous) {
            const auto modifier = lookUp(modifiers, *previous);
            if (!modifier) {
                return false;
            }
            flags |= *modifier;
        }
        previous = name;
        return true;
    };
    std::string_view rest = lower;
    while (!rest.empty()) {
        const std::size_t plus = rest.find('+');
        if (!take(rest.substr(0, plus))) {
            return std::nullopt;
        }
        rest = plus == std::string_view::npos ? std::string_view() : rest.substr(plus + 1);
    }
    if (lower.ends_with('+') && !take(plusKey)) {
        return std::nullopt;
    }
    if (!previous) {
        return std::nullopt;
    }
    const auto keyCode = lookUp(keyCodes, *previous);
    if (!keyCode) {
        return std::nullopt;
    }
    if (*previous == plusKey) {
        flags |= Mask::shift;
    }
    return KeyChord{*keyCode, flags};
}

} // namespace kestrio::KeyMap
