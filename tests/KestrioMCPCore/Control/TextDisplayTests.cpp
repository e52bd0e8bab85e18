/*
 * TextDisplay::quoted cuts text to a limit counted in characters, with each line break, CR LF
 * included, counting as one character and becoming one space. It then escapes quotes and
 * backslashes and adds an ellipsis only if something was cut. TextDisplay::truncated only cuts,
 * reporting whether it did.
 */
#include "KestrioMCPCore/Control/TextDisplay.h"

#include <gtest/gtest.h>

using namespace kestrio;

TEST(TextDisplay, QuotedTable) {
    struct Case {
        std::string text;
        std::size_t limit;
        std::string quoted;
    };
    const std::string x120(120, 'x');
    const Case cases[] = {
        {x120 + "x", 120, x120 + "…"},
        {x120, 120, x120},
        {R"(say "hi" \ bye)", 120, R"(say \"hi\" \\ bye)"},
        {"a\nb", 120, "a b"},
        {"a\r\nb", 3, "a b"}, // CR LF is one break, so three characters
        {"a\r\nbc", 3, "a b…"},
        {"\xE2\x80\xA8x\xC2\x85", 5, " x "},
        {R"(ab"cd)", 3, R"(ab\"…)"}, // cut first, then escaped
        {"e\xCC\x81"
         "e\xCC\x81"
         "e\xCC\x81",
         2,
         "e\xCC\x81"
         "e\xCC\x81…"},
        {"", 1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextDisplay::quoted(c.text, c.limit), c.quoted) << c.text;
    }
    EXPECT_EQ(TextDisplay::labelLimit, 120u);
    EXPECT_EQ(TextDisplay::valueLimit, 500u);
}

TEST(TextDisplay, TruncatedAddsNoEllipsisAndEscapesNothing) {
    using T = TextDisplay::Truncation;
    EXPECT_EQ(TextDisplay::truncated("abc", 2), (T{"ab", true}));
    EXPECT_EQ(TextDisplay::truncated("abc", 3), (T{"abc", false}));
    // The raw quote and newline are kept as they are and count as one character each.
    EXPECT_EQ(TextDisplay::truncated("a\"\nb", 3), (T{"a\"\n", true}));
    // At limit 1 the first eight bytes are kept whole, so together they count as a single
    // character.
    EXPECT_EQ(TextDisplay::truncated("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD!", 1),
              (T{"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", true}));
}
