/*
 * Maps a virtual key code to what it types on the simulated layout, plain or shifted, by a linear
 * search of a fixed table of 48 keys; a code the table lacks yields nothing.
 */
#include "Platform/Simulated/SimulatedKeyboardLayout.h"

#include <algorithm>
#include <array>

namespace kestrio::Platform::SimulatedKeyboardLayout {

namespace {

// One table row: the key code with its unshifted and shifted text, both views of string literals.
struct LayoutKey {
    std::uint16_t code;
    std::string_view plain;
    std::string_view shifted;
};

constexpr std::array<LayoutKey, 48> keys = {{
    {0, "a", "A"},  {1, "s", "S"},   {2, "d", "D"},  {3, "f", "F"},  {4, "h", "H"},   {5, "g", "G"},
    {6, "z", "Z"},  {7, "x", "X"},   {8, "c", "C"},  {9, "v", "V"},  {11, "b", "B"},  {12, "q", "Q"},
    {13, "w", "W"}, {14, "e", "E"},  {15, "r", "R"}, {16, "y", "Y"}, {17, "t", "T"},  {18, "1", "!"},
    {19, "2", "@"}, {20, "3", "#"},  {21, "4", "$"}, {22, "6", "^"}, {23, "5", "%"},  {24, "=", "+"},
    {25, "9", "("}, {26, "7", "&"},  {27, "-", "_"}, {28, "8", "*"}, {29, "0", ")"},  {30, "]", "}"},
    {31, "o", "O"}, {32, "u", "U"},  {33, "[", "{"}, {34, "i", "I"}, {35, "p", "P"},  {37, "l", "L"},
    {38, "j", "J"}, {39, "'", "\""}, {40, "k", "K"}, {41, ";", ":"}, {42, "\\", "|"}, {43, ",", "<"},
    {44, "/", "?"}, {45, "n", "N"},  {46, "m", "M"}, {47, ".", ">"}, {49, " ", " "},  {50, "`", "~"},
}};

} // namespace

// For example, code 18 gives "1", or "!" with shift; 10, which no row lists, gives nothing; 49
// types a space either way.
std::optional<std::string_view> character(std::uint16_t keyCode, bool shift) {
    const auto found = std::find_if(keys.begin(), keys.end(),
                                    [keyCode](const LayoutKey& key) { return key.code == keyCode; });
    if (found == keys.end()) {
        return std::nullopt;
    }
    return shift ? found->shifted : found->plain;
}

} // namespace kestrio::Platform::SimulatedKeyboardLayout
