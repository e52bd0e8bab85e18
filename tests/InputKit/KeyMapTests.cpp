/*
 * Checks KeyMap::parse against expected KeyChord values: every key name of a table alone and in
 * capitals, every modifier name joined to "a" and alone, and a list of chord strings that each
 * yield one chord or are rejected with nullopt. A KeyChord is compared as a key code plus an OR of
 * modifier flags, so the tests fix both which code a name maps to and which flags a string sets.
 */
#include "InputKit/KeyMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrio {
namespace {

// Each modifier is a distinct bit, so a chord's modifiers are their bitwise OR and repeats merge;
// for example, cmd | shift is 0x120000.
constexpr std::uint64_t cmd = 0x100000;
constexpr std::uint64_t shift = 0x20000;
constexpr std::uint64_t opt = 0x80000;
constexpr std::uint64_t ctrl = 0x40000;
constexpr std::uint64_t fn = 0x800000;

// A name that parse accepts, paired with the code it must yield. Several names may share one code:
// "=", "plus", "equal" and "equals" all give 24.
struct KeyName {
    std::string name;
    std::uint16_t code;
};

// The whole vocabulary of keys, US (ANSI) layout.
const std::vector<KeyName> allKeys = {
    {"a", 0},          {"s", 1},        {"d", 2},          {"f", 3},
    {"h", 4},          {"g", 5},        {"z", 6},          {"x", 7},
    {"c", 8},          {"v", 9},        {"b", 11},         {"q", 12},
    {"w", 13},         {"e", 14},       {"r", 15},         {"y", 16},
    {"t", 17},         {"o", 31},       {"u", 32},         {"i", 34},
    {"p", 35},         {"l", 37},       {"j", 38},         {"k", 40},
    {"n", 45},         {"m", 46},       {"1", 18},         {"2", 19},
    {"3", 20},         {"4", 21},       {"6", 22},         {"5", 23},
    {"9", 25},         {"7", 26},       {"8", 28},         {"0", 29},
    {"=", 24},         {"-", 27},       {"]", 30},         {"'", 39},
    {";", 41},         {"\\", 42},      {",", 43},         {"/", 44},
    {".", 47},         {"`", 50},       {"[", 33},         {"plus", 24},
    {"equal", 24},     {"equals", 24},  {"minus", 27},     {"return", 36},
    {"enter", 36},     {"tab", 48},     {"space", 49},     {"delete", 51},
    {"backspace", 51}, {"escape", 53},  {"esc", 53},       {"left", 123},
    {"right", 124},    {"down", 125},   {"up", 126},       {"home", 115},
    {"end", 119},      {"pageup", 116}, {"pagedown", 121}, {"forwarddelete", 117},
    {"f1", 122},       {"f2", 120},     {"f3", 99},        {"f4", 118},
    {"f5", 96},        {"f6", 97},      {"f7", 98},        {"f8", 100},
    {"f9", 101},       {"f10", 109},    {"f11", 103},      {"f12", 111},
};

TEST(KeyMap, EveryKeyNameAloneAndInCapitals) {
    // Counting the table catches an entry lost or added by accident, which the loop below would
    // otherwise pass over silently.
    ASSERT_EQ(allKeys.size(), 80u);
    for (const KeyName& key : allKeys) {
        SCOPED_TRACE(key.name);
        // Only the plus key brings shift with it.
        const KeyChord expected{key.code, key.name == "plus" ? shift : 0};
        EXPECT_EQ(KeyMap::parse(key.name), expected);
        std::string upper = key.name;
        for (char& c : upper) {
            // The cast through unsigned char keeps toupper defined for any byte. Only letters
            // change here, so "pageup" becomes "PAGEUP" and "\\" stays as it is.
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        EXPECT_EQ(KeyMap::parse(upper), expected);
    }
}

TEST(KeyMap, EveryModifierName) {
    const std::pair<std::string, std::uint64_t> modifiers[] = {
        {"cmd", cmd}, {"command", cmd}, {"shift", shift},  {"opt", opt}, {"option", opt},
        {"alt", opt}, {"ctrl", ctrl},   {"control", ctrl}, {"fn", fn},
    };
    for (const auto& [name, flag] : modifiers) {
        SCOPED_TRACE(name);
        // Code 0 is "a" in the table, so each modifier name must set exactly its one flag and
        // nothing else.
        EXPECT_EQ(KeyMap::parse(name + "+a"), (KeyChord{0, flag}));
        EXPECT_EQ(KeyMap::parse(name), std::nullopt); // a modifier is no key
    }
}

TEST(KeyMap, Chords) {
    struct Case {
        std::string text;
        std::optional<KeyChord> chord;
    };
    // Covers blanks trimmed around each piece, the plus sign as either key or separator, repeated
    // modifiers merging, and a modifier after the key, more than one key or an unknown name all
    // failing.
    const Case cases[] = {
        {"cmd+s", KeyChord{1, cmd}},
        {"Cmd+S", KeyChord{1, cmd}}, // case is ignored: no shift for a capital
        {" cmd + shift + z ", KeyChord{6, cmd | shift}},
        {"\tcmd\t+\tz\t", KeyChord{6, cmd}},
        {"\xC2\xA0"
         "cmd+z",
         KeyChord{6, cmd}},                   // no-break space is a blank too
        {"cmd++", KeyChord{24, cmd | shift}}, // a trailing plus sign names the plus key
        {"+", KeyChord{24, shift}},
        {"cmd+", KeyChord{24, cmd | shift}},
        {"cmd+ +", KeyChord{24, cmd | shift}},
        {"cmd++a", KeyChord{0, cmd}}, // the empty piece between the signs is dropped
        {"ctrl+alt+delete", KeyChord{51, ctrl | opt}},
        {"shift+plus", KeyChord{24, shift}},
        {"cmd+cmd+command+a", KeyChord{0, cmd}},
        {"fn+opt+ctrl+shift+cmd+f12", KeyChord{111, fn | opt | ctrl | shift | cmd}},
        {"return", KeyChord{36, 0}},
        {"cmd+\xE2\x84\xAA", KeyChord{40, cmd}}, // the Kelvin sign lower-cases to "k"
        {"cmd", std::nullopt},
        {"a+cmd", std::nullopt},
        {"cmd+q+x", std::nullopt},
        {"f13", std::nullopt},
        {"capslock", std::nullopt},
        {"return\n", std::nullopt}, // line breaks are not trimmed
        {"", std::nullopt},
        {" ", std::nullopt},
        {"+ ", std::nullopt},
        {"cmd+ctrl", std::nullopt},
        {"super+a", std::nullopt},
    };
    for (const Case& c : cases) {
        // The brackets make leading and trailing blanks visible in a failure message.
        EXPECT_EQ(KeyMap::parse(c.text), c.chord) << "text: [" << c.text << "]";
    }
}

} // namespace
} // namespace kestrio
