#include "Text/Text.h"

#include <gtest/gtest.h>

using namespace kestrio;

TEST(TextFolding, IgnoresCaseAndDiacriticsAlikeInEveryForm) {
    struct Case {
        std::string text;
        std::string folded;
    };
    const Case cases[] = {
        {"Safari", "safari"},
        {"com.Example.APP", "com.example.app"},
        {"Caf\xC3\xA9", "cafe"},                // precomposed é
        {"CAFE\xCC\x81", "cafe"},               // E + combining acute
        {"\xC3\x85ngstr\xC3\xB6m", "angstrom"}, // Ångström
        {"\xC4\xB0stanbul", "istanbul"},        // İ folds with its dot, the dot goes
        {"Stra\xC3\x9F"
         "e",
         "strasse"}, // ß folds to ss
        {"\xCE\xA3\xCE\x8C\xCE\xA6\xCE\x99\xCE\x91", "\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1"}, // ΣΌΦΙΑ
        {"\xC3\xB8", "\xC3\xB8"},       // ø is a letter of its own, not o + mark
        {"\xE2\x84\xAB", "a"},          // Angstrom sign: canonically Å
        {"caf\xFF", "caf\xEF\xBF\xBD"}, // invalid byte repaired
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text::folded(c.text), c.folded) << c.text;
    }
    // No locale: the Turkish dotless ı stays its own letter.
    EXPECT_NE(Text::folded("\xC4\xB1"), Text::folded("I"));
}

TEST(TextWords, SplitAtEveryCharacterThatIsNeitherLetterNorNumber) {
    struct Case {
        std::string text;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"lab notes", {"lab", "notes"}},
        {"--visual_studio..code 2024!", {"visual", "studio", "code", "2024"}},
        {"caf\xC3\xA9-cr\xC3\xA8me", {"caf\xC3\xA9", "cr\xC3\xA8me"}},
        {"cafe\xCC\x81 bar", {"cafe\xCC\x81", "bar"}}, // the mark stays with its letter
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE3\x80\x80\xE8\xAA\x9E",
         {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE8\xAA\x9E"}}, // ideographic space
        {"a\xE2\x84\xA2"
         "b",
         {"a", "b"}},                                 // ™ is a symbol
        {"\xD9\xA3\xD9\xA4x", {"\xD9\xA3\xD9\xA4x"}}, // Arabic-Indic digits are numbers
        {" . ", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        const auto pieces = Text::words(c.text);
        EXPECT_EQ(std::vector<std::string>(pieces.begin(), pieces.end()), c.words) << c.text;
    }
}

TEST(TextClasses, WholeNumbersInAnyScript) {
    for (const char32_t c : {U'0', U'9', U'\u0663', U'\uFF17', U'\u216B', U'\u4E00'}) {
        EXPECT_TRUE(Text::isWholeNumber(c)) << static_cast<std::uint32_t>(c);
    }
    for (const char32_t c : {U'a', U'-', U'+', U' ', U'\u00BD', U'\u0F33'}) {
        EXPECT_FALSE(Text::isWholeNumber(c)) << static_cast<std::uint32_t>(c);
    }
}
