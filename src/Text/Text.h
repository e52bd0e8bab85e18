#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Unicode helpers over ICU. Texts are UTF-8 std::strings throughout the system; every length, limit and
// cut counts user-perceived characters (extended grapheme clusters) unless a caller says otherwise.
namespace kestrio::Text {

// --- UTF-8 ---------------------------------------------------------------------------------------

bool isValidUTF8(std::string_view text);
// Each maximal ill-formed subsequence becomes one U+FFFD; valid text comes back unchanged.
std::string repairedUTF8(std::string_view bytes);
// Appends one code point as UTF-8 (surrogates and values past U+10FFFF become U+FFFD).
void appendUTF8(std::string& out, char32_t codePoint);
// Decodes valid UTF-8 into code points (ill-formed bytes read as U+FFFD).
std::u32string codePoints(std::string_view text);
// Decodes the code point at `index` and moves `index` past it (an ill-formed subpart reads as U+FFFD).
char32_t nextCodePoint(std::string_view text, std::size_t& index);

// --- Character classes ---------------------------------------------------------------------------

// The Unicode White_Space property: blanks, tabs, every line break, NBSP and the other Z spaces.
bool isWhitespaceOrNewline(char32_t c);
bool isLetter(char32_t c);
bool isNumber(char32_t c);

// The text without white space and line breaks at either end.
std::string_view trimmedWhitespaceAndNewlines(std::string_view text);

// --- Characters (grapheme clusters) --------------------------------------------------------------

// The text cut into its user-perceived characters, as views into `text`.
std::vector<std::string_view> graphemes(std::string_view text);
std::size_t graphemeCount(std::string_view text);

// --- Comparison and case -------------------------------------------------------------------------

// True when the two texts are the same after canonical composition (NFC): "é" precomposed equals
// "e" followed by the combining acute accent.
bool canonicallyEquivalent(std::string_view a, std::string_view b);
// The NFC form of a text.
std::string nfc(std::string_view text);
// Full Unicode lower-casing with the root locale ("İ" becomes "i̇", "ẞ" becomes "ß").
std::string lowercased(std::string_view text);

} // namespace kestrio::Text
