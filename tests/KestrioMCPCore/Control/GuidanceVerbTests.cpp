/*
 * Checks that Guidance::refVerbs holds twelve fixed verbs, each with a call containing the "<ref>"
 * placeholder. It also checks that Guidance::verbLines puts all purposes in one column by padding
 * each call to the widest call's width plus three spaces after the indent, measuring width in
 * characters rather than bytes.
 */
#include "KestrioMCPCore/Control/GuidanceVerb.h"

#include "Text/Text.h"

#include <gtest/gtest.h>

using namespace kestrio;

TEST(GuidanceVerb, TheTwelveReferenceVerbs) {
    const auto& verbs = Guidance::refVerbs();
    ASSERT_EQ(verbs.size(), 12u);
    EXPECT_EQ(
        verbs[0],
        (GuidanceVerb{
            R"(action(ref: "<ref>", action: "press"))",
            R"(perform an action — press, menu, inc, dec, disclose, collapse, or any label after the "-")"}));
    EXPECT_EQ(verbs[2].call, R"(change_text(ref: "<ref>", value: "your text"))");
    EXPECT_EQ(verbs[8].call, R"(element_detail(ref: "<ref>"))");
    EXPECT_EQ(verbs[11],
              (GuidanceVerb{R"(window(ref: "<ref>", action: "raise"))",
                            R"(window management — "raise", "move", "resize", "minimize", "unminimize")"}));
    for (const GuidanceVerb& verb : verbs) {
        EXPECT_NE(verb.call.find(R"("<ref>")"), std::string::npos) << verb.call;
    }
}

TEST(GuidanceVerb, VerbLinesAlignPurposesInOneColumn) {
    const auto lines = Guidance::verbLines(Guidance::refVerbs(), "  ");
    ASSERT_EQ(lines.size(), 12u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const GuidanceVerb& verb = Guidance::refVerbs()[i];
        // Purposes start at character 51: two for the indent, 45 for the widest call, three apart.
        EXPECT_EQ(lines[i].substr(0, 50), "  " + verb.call + std::string(45 - verb.call.size(), ' ') + "   ");
        EXPECT_EQ(lines[i].substr(50), verb.purpose);
    }
    EXPECT_EQ(
        lines[2],
        R"(  change_text(ref: "<ref>", value: "your text")   set an {editable} field's value directly — fastest, needs no focus)");
}

TEST(GuidanceVerb, VerbLinesCountCharactersNotBytes) {
    // "abcd" is the widest call at 4 characters. "a—b" counts as 3 characters, so it gets 1 + 3
    // spaces, and "x" gets 3 + 3 spaces. An empty verb list gives no lines, whatever the indent.
    const std::vector<GuidanceVerb> verbs = {{"a—b", "dash"}, {"abcd", "plain"}, {"x", "short"}};
    EXPECT_EQ(Guidance::verbLines(verbs, "//"),
              (std::vector<std::string>{"//a—b    dash", "//abcd   plain", "//x      short"}));
    EXPECT_TRUE(Guidance::verbLines({}, "  ").empty());
    EXPECT_TRUE(Guidance::verbLines({}, "").empty());
}
