/*
 * Checks the Text functions that cut, split, trim and print text: each test runs a table of inputs
 * through one function and compares with the expected output, and a few tests check that two
 * functions agree on the same input. The named strings below are characters of several bytes or
 * code points that the tables build texts around, so that a case can show a cut or split landing
 * between whole characters and never inside one.
 */
#include "Text/Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kestrio;

namespace {

// Kept as bytes so cases can join them to ASCII; nel and the two separators are the breaks the
// split test expects besides the ASCII ones.
const std::string eAcute = "e\xCC\x81";                          // e + combining acute: one character
const std::string thumbsUp = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"; // with skin tone: one character
const std::string nel = "\xC2\x85";
const std::string lineSeparator = "\xE2\x80\xA8";
const std::string paragraphSeparator = "\xE2\x80\xA9";

} // namespace

TEST(TextGraphemePrefix, CutsWholeCharactersOnly) {
    struct Case {
        std::string text;
        std::size_t count;
        std::string prefix;
    };
    // Counts are in user-perceived characters, not bytes: in the last case c, a, f and the
    // two-byte é are four characters but five bytes, and the cut before the ! keeps both bytes of
    // é. A count past the end returns the whole text, and zero returns an empty one.
    const Case cases[] = {
        {"abc", 2, "ab"},
        {"abc", 3, "abc"},
        {"abc", 10, "abc"},
        {"abc", 0, ""},
        {"", 5, ""},
        {"a\r\nb", 2, "a\r\n"}, // CR LF is one character
        {"a\r\nb", 1, "a"},
        {"x" + eAcute + "y", 2, "x" + eAcute}, // the accent stays with its letter
        {"x" + eAcute + "y", 1, "x"},
        {eAcute + eAcute, 1, eAcute},
        {thumbsUp + "z", 1, thumbsUp},
        {"ab" + thumbsUp + "cd", 4, "ab" + thumbsUp + "c"},
        {"caf\xC3\xA9!", 4, "caf\xC3\xA9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text::graphemePrefix(c.text, c.count), c.prefix) << c.text << " / " << c.count;
    }
}

TEST(TextGraphemePrefix, AgreesWithTheCountOnMixedText) {
    const std::string text = "Hi " + eAcute + "\r\n" + thumbsUp + " caf\xC3\xA9 \xE2\x80\x94 done";
    const std::size_t count = Text::graphemeCount(text);
    EXPECT_EQ(Text::graphemePrefix(text, count), text);
    // For each n below the full count, the prefix of n characters must itself count as n, so the
    // two functions end characters in the same places; a prefix that took one character too many
    // or too few fails at that n.
    for (std::size_t n = 0; n < count; ++n) {
        EXPECT_EQ(Text::graphemeCount(Text::graphemePrefix(text, n)), n) << n;
    }
}

TEST(TextFirstCharacter, LowerCasesOnlyTheFirstCharacter) {
    EXPECT_EQ(Text::lowercasedFirstCharacter("RadioButton"), "radioButton");
    // Only the first character is lowered, even when the ones after it are capitals too.
    EXPECT_EQ(Text::lowercasedFirstCharacter("iOSContentGroup"), "iOSContentGroup");
    EXPECT_EQ(Text::lowercasedFirstCharacter(""), "");
    EXPECT_EQ(Text::lowercasedFirstCharacter("X"), "x");
    EXPECT_EQ(Text::lowercasedFirstCharacter("\xC3\x89TAT"), "\xC3\xA9TAT"); // ÉTAT
    // A decomposed letter lowers its base and keeps its mark after it.
    EXPECT_EQ(Text::lowercasedFirstCharacter("E\xCC\x81T"), "e\xCC\x81T");   // decomposed É
    EXPECT_EQ(Text::lowercasedFirstCharacter("\xC4\xB0X"), "i\xCC\x87X");    // İ grows
}

TEST(TextLineBreaks, EveryBreakOfTheSetSplitsAndCrLfCountsOnce) {
    struct Case {
        std::string text;
        std::vector<std::string> pieces;
    };
    // Each break ends a piece, so n breaks give n+1 pieces: empty text is one empty piece, and a
    // break at the start or end gives an empty piece there. LF then CR is two breaks, unlike CR
    // LF.
    const Case cases[] = {
        {"plain", {"plain"}},
        {"", {""}},
        {"a\nb", {"a", "b"}},
        {"a\vb\fc", {"a", "b", "c"}},
        {"a\rb", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"a" + nel + "b" + lineSeparator + "c" + paragraphSeparator + "d", {"a", "b", "c", "d"}},
        {"\nx\n", {"", "x", ""}},
        {"tab\tstays", {"tab\tstays"}},
        {"\xC2\xA0nbsp", {"\xC2\xA0nbsp"}},   // U+00A0 is not a break (shares NEL's lead byte)
        {"\xE2\x80\xA7x", {"\xE2\x80\xA7x"}}, // U+2027 is not a break
    };
    for (const Case& c : cases) {
        const auto pieces = Text::splitAtLineBreaks(c.text);
        EXPECT_EQ(std::vector<std::string>(pieces.begin(), pieces.end()), c.pieces) << c.text;
        // containsLineBreak must be true exactly when the split gives more than one piece.
        EXPECT_EQ(Text::containsLineBreak(c.text), c.pieces.size() > 1) << c.text;
    }
    // Each break, CR LF counting as one, becomes one copy of the replacement: the two LFs before e
    // give two spaces.
    EXPECT_EQ(Text::replacingLineBreaks("a\r\nb\rc" + nel + "d\n\ne", " "), "a b c d  e");
    EXPECT_EQ(Text::replacingLineBreaks("none", "\\n"), "none");
    for (char32_t c : {U'\n', U'\v', U'\f', U'\r', U'\u0085', U'\u2028', U'\u2029'}) {
        EXPECT_TRUE(Text::isLineBreak(c)) << static_cast<int>(c);
    }
    EXPECT_FALSE(Text::isLineBreak(U'\t'));
    EXPECT_FALSE(Text::isLineBreak(U' '));
}

TEST(TextTrim, SpacesAndTabsButNotLineBreaks) {
    EXPECT_EQ(Text::trimmedSpacesAndTabs(" \t Copy \t"), "Copy");
    // Unicode spaces count as well as ASCII ones, while the cases after show that a line break at
    // an end stops the trim there.
    EXPECT_EQ(Text::trimmedSpacesAndTabs("\xC2\xA0\xE2\x80\x83x y\xE3\x80\x80"),
              "x y"); // NBSP, em space, ideographic
    EXPECT_EQ(Text::trimmedSpacesAndTabs("\nx\n"), "\nx\n");
    EXPECT_EQ(Text::trimmedSpacesAndTabs(" " + nel + " "), nel);
    EXPECT_EQ(Text::trimmedSpacesAndTabs("   "), "");
    EXPECT_EQ(Text::trimmedSpacesAndTabs(""), "");
}

TEST(TextFormatG, MatchesPercentGAndNeverPrintsMinusNan) {
    struct Case {
        double value;
        std::string text;
    };
    // NaN prints as nan whatever its sign bit, set here both by negation and by copysign, while
    // negative zero and negative infinity keep their minus.
    const Case cases[] = {
        {0.72, "0.72"},
        {1, "1"},
        {0, "0"},
        {-0.0, "-0"},
        {1e6, "1e+06"},
        {1234567, "1.23457e+06"},
        {123456, "123456"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {-2.5, "-2.5"},
        {1e300, "1e+300"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {-std::numeric_limits<double>::quiet_NaN(), "nan"},
        {std::copysign(std::numeric_limits<double>::quiet_NaN(), -1.0), "nan"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text::formatG(c.value), c.text) << c.text;
    }
}

// Whole numbers are integers up to the last one a double holds exactly; past it and for fractions the
// shortest form that reads back.
TEST(TextFormatShortest, WritesWholeNumbersAsIntegersUpToTwoToThe53) {
    struct Case {
        double value;
        std::string text;
    };
    // 9007199254740992 is two to the 53; it and the number below it print as integers, while 1e20,
    // past it, takes the exponent form. Negative zero prints as 0 here, unlike formatG's -0.
    const Case cases[] = {
        {.value = 3, .text = "3"},
        {.value = -0.0, .text = "0"},
        {.value = -12.5, .text = "-12.5"},
        {.value = 0.1, .text = "0.1"},
        {.value = 9007199254740991.0, .text = "9007199254740991"},
        {.value = 9007199254740992.0, .text = "9007199254740992"},
        {.value = 1e20, .text = "1e+20"},
        {.value = -1e300, .text = "-1e+300"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text::formatShortest(c.value), c.text) << c.text;
    }
}
