#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Unicode helpers over ICU. Texts are UTF-8 std::strings throughout the system; every length, limit and
// cut counts user-perceived characters (extended grapheme clusters) unless a caller says otherwise.
namespace kestrio::Text {

// --- UTF-8 ---------------------------------------------------------------------------------------

bool isValidUTF8(std::string_view text);
// Only bytes below 0x80: each byte is one character, and case and folding are the ASCII ones.
bool isASCII(std::string_view text);
// Equal when A-Z are taken for a-z; every other byte must match as it is (for names and identifiers
// that are compared the ASCII way).
bool equalsIgnoringASCIICase(std::string_view a, std::string_view b);
// Each maximal ill-formed subsequence becomes one U+FFFD; valid text comes back unchanged.
std::string repairedUTF8(std::string_view bytes);
// Appends one code point as UTF-8 (surrogates and values past U+10FFFF become U+FFFD).
void appendUTF8(std::string& out, char32_t codePoint);
// Decodes valid UTF-8 into code points (ill-formed bytes read as U+FFFD).
std::u32string codePoints(std::string_view text);
// Decodes the code point at `index` and moves `index` past it (an ill-formed subpart reads as U+FFFD).
char32_t nextCodePoint(std::string_view text, std::size_t& index);
// The text in UTF-16 code units (ill-formed bytes read as U+FFFD).
std::u16string utf16(std::string_view text);
// UTF-16 code units as UTF-8 (a lone surrogate becomes U+FFFD).
std::string fromUTF16(std::u16string_view units);

// --- UTF-16 measures (the platform's text attributes count lengths and ranges in code units) ------

std::int64_t utf16Length(std::string_view text);
// The byte offset at which the text's first `units` UTF-16 code units end, never inside a code point
// (the whole text when it is shorter).
std::size_t utf8OffsetOfUTF16Units(std::string_view text, std::int64_t units);

// --- Character classes ---------------------------------------------------------------------------

// The Unicode White_Space property: blanks, tabs, every line break, NBSP and the other Z spaces.
bool isWhitespaceOrNewline(char32_t c);
bool isLetter(char32_t c);
bool isNumber(char32_t c);
// A character with a whole-number value, in any script: "7", "٣", "Ⅻ"; not "½".
bool isWholeNumber(char32_t c);

// The text without the characters `isTrimmed` picks at either end.
std::string_view trimmed(std::string_view text, bool (*isTrimmed)(char32_t));
// The text without white space and line breaks at either end.
std::string_view trimmedWhitespaceAndNewlines(std::string_view text);

// --- Characters (grapheme clusters) --------------------------------------------------------------

// The text cut into its user-perceived characters, as views into `text`.
std::vector<std::string_view> graphemes(std::string_view text);
std::size_t graphemeCount(std::string_view text);
// The first `count` characters of the text (all of it when it has no more); a cut never splits one.
// Whether anything was cut is `prefix.size() < text.size()`. Reads only as far as the cut.
std::string_view graphemePrefix(std::string_view text, std::size_t count);
// The text with its first character replaced by that character's lower-case form (which may be
// longer) and the rest unchanged: "RadioButton" -> "radioButton".
std::string lowercasedFirstCharacter(std::string_view text);

// --- Line breaks and spaces ---------------------------------------------------------------------

// LF, VT, FF, CR, NEL, LINE SEPARATOR, PARAGRAPH SEPARATOR (CR LF is one break made of two).
bool isLineBreak(char32_t c);
bool containsLineBreak(std::string_view text);
// The pieces between line breaks, CR LF counting as one break; empty pieces are kept, so a text
// without breaks gives itself and "" gives one empty piece.
std::vector<std::string_view> splitAtLineBreaks(std::string_view text);
// Every line break (CR LF as one) replaced by `replacement`.
std::string replacingLineBreaks(std::string_view text, std::string_view replacement);

// The tab and the space separators (general category Zs: the space, NBSP, the typographic spaces).
bool isSpaceOrTab(char32_t c);
// The text without spaces and tabs at either end; line breaks stay.
std::string_view trimmedSpacesAndTabs(std::string_view text);

// --- Numbers -------------------------------------------------------------------------------------

// C's "%g" (six significant digits, C locale): 0.72, 1, 1e+06, 1.23457e+06, inf, -inf. Every NaN is
// "nan", whatever its sign bit.
std::string formatG(double value);
// The shortest text that reads back as the same double: a whole number of magnitude below 2^53 as an
// integer ("3", "-12", "0" for -0.0), any other in its shortest exact form ("0.1", "1e+300").
std::string formatShortest(double value);

// --- Comparison and case -------------------------------------------------------------------------

// True when the two texts are the same after canonical composition (NFC): "é" precomposed equals
// "e" followed by the combining acute accent.
bool canonicallyEquivalent(std::string_view a, std::string_view b);
// The NFC form of a text.
std::string nfc(std::string_view text);
// Full Unicode lower-casing with the root locale ("İ" becomes "i̇", "ẞ" becomes "ß").
std::string lowercased(std::string_view text);
// Full Unicode upper-casing with the root locale ("ß" becomes "SS").
std::string uppercased(std::string_view text);

// --- Loose matching ------------------------------------------------------------------------------

// The text folded for comparisons that ignore case and diacritics, the same for every locale: full
// case folding, then every nonspacing mark dropped from the canonical decomposition, then NFC.
// "Café", "CAFE" and "cafe\u0301" all fold to "cafe". Invalid UTF-8 is repaired first.
std::string folded(std::string_view text);
// The runs of letters and numbers of a text, as views into it; every other character (blank,
// punctuation, symbol) separates, and empty runs are dropped: "Lab-Notes 2" -> {"Lab", "Notes", "2"}.
std::vector<std::string_view> words(std::string_view text);

} // namespace kestrio::Text
