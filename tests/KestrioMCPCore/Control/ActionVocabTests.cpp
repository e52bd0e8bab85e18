/*
 * Checks ActionVocab: clean() trims a raw action name and, for multi-line descriptions, takes the
 * first non-empty value after a case-sensitive "Name:" prefix; displayLabel() maps the nine
 * standard actions to short labels and otherwise shows the cleaned name with commas as spaces, cut
 * to 40 user-perceived characters; matches() accepts the label or the cleaned name exactly.
 */
#include "KestrioMCPCore/Control/ActionVocab.h"

#include <gtest/gtest.h>

using namespace kestrio;

TEST(ActionVocab, CleanTable) {
    struct Case {
        std::string raw;
        std::string cleaned;
    };
    // The prefix is honoured only when the text spans several lines, Unicode spaces and separators
    // are trimmed like ASCII whitespace, and text with no name line here falls back to "Target:x".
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
    // Cleaning gives "Copy, Paste", and the comma becomes a space, hence two spaces between the
    // words.
    EXPECT_EQ(ActionVocab::displayLabel("Name:Copy, Paste\nTarget:x"), "Copy  Paste");
    // Fifty letters are cut to forty, with no ellipsis added.
    EXPECT_EQ(ActionVocab::displayLabel(std::string(50, 'a')), std::string(40, 'a'));
    // Cut by characters, not bytes.
    std::string accents;
    // Each accented letter is three bytes but one character, so 45 of them are cut to 40, that is
    // 120 bytes.
    for (int i = 0; i < 45; ++i) {
        accents += "e\xCC\x81";
    }
    std::string forty;
    for (int i = 0; i < 40; ++i) {
        forty += "e\xCC\x81";
    }
    EXPECT_EQ(ActionVocab::displayLabel(accents), forty);
}

TEST(ActionVocab, MatchesRawLabelOrCleanedNameExactly) {
    struct Case {
        std::string input;
        std::string raw;
        bool matches;
    };
    // Matching is case-sensitive and whole: "Inc", "Press" and "increment" fail, the full raw text
    // matches, and empty input does not.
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
