/*
 * Table tests for the naming helpers used to describe controls, covering role and state words,
 * quoted text, and the three ActionVocab functions. clean turns a raw action string into a name,
 * displayLabel turns it into a short word for display, and matches decides whether user input
 * names a given raw action.
 */
#include "KestrioMCPCore/Control/ActionVocab.h"
#include "KestrioMCPCore/Control/RoleNames.h"
#include "KestrioMCPCore/Control/StateNames.h"
#include "KestrioMCPCore/Control/TextDisplay.h"

#include <gtest/gtest.h>

using namespace kestrio;

// humanize strips only one "AX" prefix and applies aliases only to whole names. An empty subrole
// falls back to the role.
TEST(RoleNames, HumanizeTable) {
    struct Case {
        std::string role;
        std::optional<std::string> subrole;
        std::string word;
    };
    const Case cases[] = {
        {"AXButton", std::nullopt, "button"},
        {"AXRadioButton", std::nullopt, "radioButton"},
        {"AXWindow", "AXStandardWindow", "window"},
        {"AXWindow", "AXDialog", "dialog"},
        {"AXWindow", "", "window"},
        {"AXRadioButton", "AXTabButton", "tab"},
        {"AXOpaqueProviderList", std::nullopt, "tablist"},
        {"AX", std::nullopt, ""},
        {"", std::nullopt, ""},
        {"iOSContentGroup", std::nullopt, "iOSContentGroup"},
        {"AXAXButton", std::nullopt, "aXButton"},             // one prefix only
        {"XStandardWindow", std::nullopt, "xStandardWindow"}, // aliases need the full name
        {"AXButton", "AXCloseButton", "closeButton"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RoleNames::humanize(c.role, c.subrole), c.word) << c.role;
    }
    EXPECT_EQ(RoleNames::humanizeBaseRole("AXRadioButton"), "radioButton");
    EXPECT_EQ(RoleNames::humanizeBaseRole("AXStandardWindow"), "window");
    EXPECT_EQ(RoleNames::aliases().size(), 3u);
}

// The output is sorted by the resulting words, not by the attribute names, since "hot" from "Hot"
// comes second.
TEST(StateNames, WordsFromBooleanAttributes) {
    EXPECT_EQ(StateNames::render({{"AXEnabled", false},
                                  {"AXFocused", true},
                                  {"AXDisclosing", true},
                                  {"AXMain", false},
                                  {"AXSelected", true}}),
              (std::vector<std::string>{"disabled", "focused", "selected"}));
    EXPECT_TRUE(StateNames::render({{"AXEnabled", true}}).empty());
    EXPECT_TRUE(StateNames::render({{"AXDisclosing", false}}).empty());
    // Sorted as plain text: upper case before lower case.
    EXPECT_EQ(
        StateNames::render({{"AXZoomed", true}, {"AXExpanded", true}, {"Hot", true}, {"AXMinimized", true}}),
        (std::vector<std::string>{"expanded", "hot", "minimized", "zoomed"}));
    // The type words' aliases play no part in state words.
    EXPECT_EQ(StateNames::render({{"AXTabButton", true}, {"AXStandardWindow", true}}),
              (std::vector<std::string>{"standardWindow", "tabButton"}));
}

// clean trims the ends, with the multi-byte spaces in the last row counting as blanks. When the
// string has several lines, it returns the trimmed value of the first non-empty "Name:" line,
// matched case-sensitively. A single line keeps its "Name:" prefix.
TEST(ActionVocab, CleanTable) {
    struct Case {
        std::string raw;
        std::string cleaned;
    };
    const Case cases[] = {
        {"AXPress", "AXPress"},
        {"  AXPress\t", "AXPress"},
        {"Name:Copy\nTarget:0x0\nSelector:(null)", "Copy"},
        {"Name:Copy", "Name:Copy"}, // one line keeps its prefix
        {"Target:0x1\r\nName:  Paste \n", "Paste"},
        {"Name:\nName:Cut\nTarget:x", "Cut"}, // first non-empty name wins
        {"name:Copy\nTarget:x", "name:Copy"}, // the prefix is case-sensitive
        {"\n\r\n\n", ""},
        {"  \n  ", " "}, // two blank pieces, joined
        {" \n \n ", "  "},
        {"\n\nTarget:x\n\nSelector:y", "Target:x"},
        {"Name:\xC2\xA0"
         "Copy\xE2\x80\x83\xE2\x80\xA8"
         "Target:x",
         "Copy"}, // NBSP, em space, LS
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ActionVocab::clean(c.raw), c.cleaned) << c.raw;
    }
}

// The nine standard actions map to short words. Any other name is cleaned, has its commas turned
// into spaces, as in "Copy, Paste" becoming "Copy  Paste", and is cut to 40 characters without an
// ellipsis.
TEST(ActionVocab, DisplayLabels) {
    const std::pair<std::string, std::string> standard[] = {
        {"AXPress", "press"},   {"AXShowMenu", "menu"}, {"AXPick", "pick"},
        {"AXIncrement", "inc"}, {"AXDecrement", "dec"}, {"AXConfirm", "confirm"},
        {"AXCancel", "cancel"}, {"AXRaise", "raise"},   {"AXZoomWindow", "zoom"},
    };
    for (const auto& [raw, label] : standard) {
        EXPECT_EQ(ActionVocab::displayLabel(raw), label);
    }
    EXPECT_EQ(ActionVocab::standard().size(), 9u);
    EXPECT_EQ(ActionVocab::displayLabel("AXScrollToVisible"), "AXScrollToVisible");
    EXPECT_EQ(ActionVocab::displayLabel("Name:Copy, Paste\nTarget:x"), "Copy  Paste");
    EXPECT_EQ(ActionVocab::displayLabel(std::string(50, 'a')), std::string(40, 'a'));
    // Cut by characters, not bytes.
    std::string accents;
    for (int i = 0; i < 45; ++i) {
        accents += "e\xCC\x81";
    }
    std::string forty;
    for (int i = 0; i < 40; ++i) {
        forty += "e\xCC\x81";
    }
    EXPECT_EQ(ActionVocab::displayLabel(accents), forty);
}

// matches is true when the input exactly equals the raw string, its display label or its cleaned
// name, with case respected. "Copy Paste" matches the label, where the comma became a space, and
// empty input never matches.
TEST(ActionVocab, MatchesRawLabelOrCleanedNameExactly) {
    struct Case {
        std::string input;
        std::string raw;
        bool matches;
    };
    const Case cases[] = {
        {"inc", "AXIncrement", true},
        {"AXIncrement", "AXIncrement", true},
        {"increment", "AXIncrement", false},
        {"Inc", "AXIncrement", false},
        {"press", "AXPress", true},
        {"Press", "AXPress", false},
        {"Copy", "Name:Copy\nTarget:x", true},
        {"Copy Paste", "Name:Copy,Paste\nTarget:x", true}, // the label
        {"Copy,Paste", "Name:Copy,Paste\nTarget:x", true}, // the cleaned name
        {"Name:Copy\nTarget:x", "Name:Copy\nTarget:x", true},
        {"", "AXPress", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ActionVocab::matches(c.input, c.raw), c.matches) << c.input << " / " << c.raw;
    }
}

// When quoted cuts the text, it appends one ellipsis after escaping. Text at exactly the limit, as
// in the second row, is returned with no ellipsis.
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

// Unlike quoted, truncated leaves quotes and newlines unescaped, and its flag is false when the
// text fits exactly.
TEST(TextDisplay, TruncatedAddsNoEllipsisAndEscapesNothing) {
    using T = TextDisplay::Truncation;
    EXPECT_EQ(TextDisplay::truncated("abc", 2), (T{"ab", true}));
    EXPECT_EQ(TextDisplay::truncated("abc", 3), (T{"abc", false}));
    EXPECT_EQ(TextDisplay::truncated("a\"\nb", 3), (T{"a\"\n", true}));
    EXPECT_EQ(TextDisplay::truncated("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD!", 1),
              (T{"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", true}));
}
