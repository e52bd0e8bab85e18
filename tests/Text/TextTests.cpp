/*
 * Checks the Text functions for UTF-8 repair and validation, UTF-16 lengths, offsets and
 * conversion, trimming, grapheme counting, comparison, case mapping and character classes, each
 * against a table or list of expected results. Several tests run two functions on the same input
 * so they must agree: repairedUTF8 with isValidUTF8, utf16Length with utf8OffsetOfUTF16Units, and
 * graphemeCount with graphemes.
 */
#include "Text/Text.h"

#include <gtest/gtest.h>

using namespace kestrio;

TEST(TextUTF8, RepairReplacesEachMaximalIllFormedSubpartWithOneReplacementCharacter) {
    struct Case {
        std::string bytes;
        std::string repaired;
    };
    // The bytes of the replacement character that repair writes; each expectation holds one copy
    // per ill-formed subpart of its input.
    const std::string fffd = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"\xFF", fffd},
        {"a\xC3", "a" + fffd}, // truncated two-byte sequence
        {"\xE2\x82", fffd},    // truncated three-byte sequence: one subpart
        {"\xE2\x82x", fffd + "x"},
        {"\xED\xA0\x80", fffd + fffd + fffd},            // surrogate: lead byte then two stray bytes
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd}, // past U+10FFFF
        {"\xC0\xAF", fffd + fffd},                       // overlong
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},        // emoji stays
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text::repairedUTF8(c.bytes), c.repaired) << c.bytes;
        // Valid input is exactly input that repair leaves unchanged, so the table needs no
        // separate validity column.
        EXPECT_EQ(Text::isValidUTF8(c.bytes), c.bytes == c.repaired) << c.bytes;
    }
}

TEST(TextUTF16, LengthsAndOffsetsCountCodeUnitsAndNeverSplitACodePoint) {
    struct Case {
        std::string text;
        std::int64_t length;
        std::int64_t units;
        std::size_t offset;
    };
    const std::string grin = "\xF0\x9F\x98\x80"; // four bytes, two units
    // Each case gives the text, its UTF-16 length, a count of units and the byte offset expected
    // for it. In a plus grin plus b, a is one unit and grin two, so 3 units end at byte 5; 2 units
    // fall inside the pair and round up to the same byte 5. A count past the end, as 9 on abc,
    // gives the byte length.
    const Case cases[] = {
        {"", 0, 3, 0},
        {"abc", 3, 2, 2},
        {"abc", 3, 9, 3},               // past the end: the whole text
        {"\xC3\xA9t\xC3\xA9", 3, 1, 2}, // two bytes, one unit
        {"a" + grin + "b", 4, 3, 5},
        {"a" + grin + "b", 4, 2, 5}, // half of it: the cut stays after it
        {"a" + grin + "b", 4, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text::utf16Length(c.text), c.length) << c.text;
        EXPECT_EQ(Text::utf8OffsetOfUTF16Units(c.text, c.units), c.offset) << c.text << " " << c.units;
    }
}

TEST(TextTrim, TrimsUnicodeWhiteSpaceAndEveryLineBreakAtBothEnds) {
    EXPECT_EQ(Text::trimmedWhitespaceAndNewlines("  \t\r\n x y \n"), "x y");
    // Unlike trimmedSpacesAndTabs, line breaks are trimmed too, the non-ASCII ones included, along
    // with Unicode spaces.
    EXPECT_EQ(Text::trimmedWhitespaceAndNewlines("\xC2\xA0\xE2\x80\xA8value\xC2\x85\xE3\x80\x80"), "value");
    EXPECT_EQ(Text::trimmedWhitespaceAndNewlines(" \t \n"), "");
    EXPECT_EQ(Text::trimmedWhitespaceAndNewlines(""), "");
    // Non-space bytes at the end, here the two of é, are left alone.
    EXPECT_EQ(Text::trimmedWhitespaceAndNewlines("caf\xC3\xA9"), "caf\xC3\xA9");
}

TEST(TextGraphemes, CountsUserPerceivedCharacters) {
    struct Case {
        std::string text;
        std::size_t count;
    };
    // graphemes must return one piece per counted character, so both functions are checked on each
    // case; a line separator before x stays a character of its own.
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"a\r\nb", 3},                           // CR LF is one character
        {"e\xCC\x81", 1},                        // e + combining acute
        {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 1}, // thumbs up with skin tone
        {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 1}, // flag: two regional indicators
        {"\xE2\x80\xA8x", 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text::graphemeCount(c.text), c.count) << c.text;
        EXPECT_EQ(Text::graphemes(c.text).size(), c.count) << c.text;
    }
}

TEST(TextCompare, CanonicalEquivalenceAndLowerCasing) {
    // Precomposed and decomposed é compare equal, but plain e against é does not: equivalence
    // keeps accents, unlike folding.
    EXPECT_TRUE(Text::canonicallyEquivalent("caf\xC3\xA9", "cafe\xCC\x81"));
    EXPECT_FALSE(Text::canonicallyEquivalent("cafe", "caf\xC3\xA9"));
    EXPECT_EQ(Text::lowercased("TimeOut"), "timeout");
    EXPECT_EQ(Text::lowercased("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");               // ÉTÉ
    // The capital sigma at the end of the word lowers to a different form than the one at its
    // start, so lowercased looks at where a character stands, not at each character alone.
    EXPECT_EQ(Text::lowercased("\xCE\xA3\xCE\x9F\xCE\xA3"), "\xCF\x83\xCE\xBF\xCF\x82"); // final sigma
}

TEST(TextCompare, ASCIICaseFoldsOnlyTheLettersAToZ) {
    const struct {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {.a = "TextEdit", .b = "textedit", .equal = true},
        {.a = "", .b = "", .equal = true},
        {.a = "ab", .b = "abc", .equal = false},
        {.a = "@[`{", .b = "@[`{", .equal = true},
        {.a = "@", .b = "`", .equal = false}, // one apart from A and a: no letters
        {.a = "[", .b = "{", .equal = false}, // nor Z and z
        {.a = "\xC3\x89t\xC3\xA9", .b = "\xC3\xA9T\xC3\xA9", .equal = false}, // É and é stay apart
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text::equalsIgnoringASCIICase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    }
}

TEST(TextCompare, UpperCasingIsFullAndWithoutLocale) {
    EXPECT_EQ(Text::uppercased("sigTerm"), "SIGTERM");
    // Full mapping: one character may become two, so the result can be longer than the input.
    EXPECT_EQ(Text::uppercased("stra\xC3\x9F"
                               "e"),
              "STRASSE");                                                  // ß grows
    EXPECT_EQ(Text::uppercased("\xC3\xA9t\xC3\xA9"), "\xC3\x89T\xC3\x89"); // été
    EXPECT_EQ(Text::uppercased("i"), "I");                                 // no Turkish dotted İ
    EXPECT_EQ(Text::uppercased("\xC5\xBF"), "S");                          // long s
}

TEST(TextClasses, LettersAndNumbersInTheUnicodeSense) {
    EXPECT_TRUE(Text::isLetter(U'a'));
    EXPECT_TRUE(Text::isLetter(U'\u00E9'));
    EXPECT_FALSE(Text::isLetter(U'1'));
    EXPECT_TRUE(Text::isNumber(U'7'));
    // Digits of any script count as numbers, not only ASCII ones.
    EXPECT_TRUE(Text::isNumber(U'\u0663')); // Arabic-Indic three
    EXPECT_FALSE(Text::isNumber(U'_'));
}

TEST(TextUTF8, UTF16KeepsSurrogatePairsAndReplacesIllFormedBytes) {
    EXPECT_EQ(Text::utf16(""), u"");
    EXPECT_EQ(Text::utf16("caf\xC3\xA9"), u"caf\u00E9");
    EXPECT_EQ(Text::utf16("e\xCC\x81"), u"e\u0301");
    // A code point past the basic plane becomes a high then low surrogate pair; an ill-formed byte
    // becomes one U+FFFD unit, as repair would give.
    EXPECT_EQ(Text::utf16("\xF0\x9F\x91\x8D"), std::u16string({0xD83D, 0xDC4D})); // U+1F44D
    EXPECT_EQ(Text::utf16("a\xFF"), u"a\uFFFD");
}

TEST(TextUTF8, FromUTF16JoinsSurrogatePairsAndReplacesLoneSurrogates) {
    EXPECT_EQ(Text::fromUTF16(u""), "");
    EXPECT_EQ(Text::fromUTF16(u"caf\u00E9 e\u0301"), "caf\xC3\xA9 e\xCC\x81");
    EXPECT_EQ(Text::fromUTF16(std::u16string({0xD83D, 0xDC4D})), "\xF0\x9F\x91\x8D");
    // A high surrogate with no low one after it, and a low one with no high one before it, each
    // become one replacement character, and the characters around them are kept.
    EXPECT_EQ(Text::fromUTF16(std::u16string({u'a', 0xD83D})), "a\xEF\xBF\xBD"); // high surrogate at the end
    EXPECT_EQ(Text::fromUTF16(std::u16string({0xDC4D, u'b'})), "\xEF\xBF\xBD"
                                                               "b"); // low surrogate alone
}
