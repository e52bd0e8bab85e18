/*
 * Tests three things on ElementNode: how summaryLine lays out an element's parts, which elements
 * isInteractable accepts, and what equality compares, including frames treated as rectangles and
 * frames holding NaN.
 */
#include "KestrioMCPCore/Snapshot/ElementNode.h"

#include "Support/ElementNodeBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kestrio;
using TestSupport::Element;
using TestSupport::rect;

namespace {

// Frames with these numbers cannot be shown as sizes, and the equality tests need them too.
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

// The "é" texts take more than one byte per character in UTF-8. Keeping 500 of them whole shows
// that the value limit counts characters rather than bytes.
std::string repeatedText(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

} // namespace

// Expected part order is ref, role, subrole, quoted title, [width×height], (actions), (settable),
// then value:"…". Sizes truncate, so 80.9×20.2 shows as 80×20. A size that overflows shows the
// 64-bit maximum. In actions, each run of line breaks becomes one space and breaks at the ends are
// dropped. Titles are escaped, but action names are not.
TEST(ElementNodeSummaryLine, ShowsThePartsThatApplyInOrder) {
    struct Case {
        const char* name;
        ElementNode node;
        std::string line;
    };
    const Case cases[] = {
        {"button",
         Element{.ref = "e1",
                 .role = "AXButton",
                 .title = "OK",
                 .frame = rect(5, 6, 80.9, 20.2),
                 .actions = {"AXPress"}},
         "e1 AXButton \"OK\" [80\u00D720] (AXPress)"},
        {"bare", Element{.ref = "t7", .role = "AXGroup"}, "t7 AXGroup"},
        {"empty role keeps its place", Element{.ref = "e1", .role = "", .title = "x"}, "e1  \"x\""},
        {"subrole", Element{.ref = "e2", .role = "AXWindow", .subrole = "AXStandardWindow"},
         "e2 AXWindow AXStandardWindow"},
        {"empty texts are left out",
         Element{.ref = "e2", .role = "AXCell", .subrole = "", .title = "", .value = ""}, "e2 AXCell"},
        {"settable field", Element{.ref = "e3", .role = "AXTextField", .value = "hello", .settable = true},
         "e3 AXTextField (settable) value:\"hello\""},
        {"all parts",
         Element{.ref = "e4",
                 .role = "AXTextField",
                 .subrole = "AXSearchField",
                 .identifier = "search",
                 .title = "Find",
                 .value = "abc",
                 .frame = rect(0, 0, 200, 22),
                 .actions = {"AXConfirm", "AXShowMenu"},
                 .settable = true},
         "e4 AXTextField AXSearchField \"Find\" [200\u00D722] (AXConfirm,AXShowMenu) (settable) "
         "value:\"abc\""},
        {"title quoted", Element{.ref = "e5", .role = "AXStaticText", .title = "say \"hi\"\\\nnow"},
         "e5 AXStaticText \"say \\\"hi\\\"\\\\ now\""},
        {"negative width is shown as its size",
         Element{.ref = "e6", .role = "AXImage", .frame = rect(100, 0, -80, 20)}, "e6 AXImage [80\u00D720]"},
        {"infinite width: no size",
         Element{.ref = "e6", .role = "AXImage", .frame = rect(0, 0, infinity, 20)}, "e6 AXImage"},
        {"NaN height: no size", Element{.ref = "e6", .role = "AXImage", .frame = rect(0, 0, 20, notANumber)},
         "e6 AXImage"},
        {"huge size saturates", Element{.ref = "e6", .role = "AXImage", .frame = rect(0, 0, 1e300, -1e300)},
         "e6 AXImage [9223372036854775807\u00D79223372036854775807]"},
        {"multi-line action on one line",
         Element{
             .ref = "e7", .role = "AXCell", .actions = {"Name:Copy\nTarget:0x0\nSelector:copy:", "AXPress"}},
         "e7 AXCell (Name:Copy Target:0x0 Selector:copy:,AXPress)"},
        {"blank line between adds no second space",
         Element{.ref = "e7", .role = "AXCell", .actions = {"a\n\nb"}}, "e7 AXCell (a b)"},
        {"breaks at the ends vanish, CR LF is one",
         Element{.ref = "e7", .role = "AXCell", .actions = {"\r\n a \r\n"}}, "e7 AXCell ( a )"},
        {"every break kind",
         Element{.ref = "e7", .role = "AXCell", .actions = {"a\vb\fc\rd\u0085e\u2028f\u2029g"}},
         "e7 AXCell (a b c d e f g)"},
        {"action names are not escaped", Element{.ref = "e7", .role = "AXCell", .actions = {"say \"x\""}},
         "e7 AXCell (say \"x\")"},
    };
    // The case name is streamed into the failure message, so a failing row shows which layout rule
    // broke.
    for (const Case& c : cases) {
        EXPECT_EQ(c.node.summaryLine(), c.line) << c.name;
    }
}

// A cut keeps 120 title or 500 value characters and adds an ellipsis inside the quotes. A text of
// exactly the limit is left uncut.
TEST(ElementNodeSummaryLine, CutsLongTitlesAndValuesWithAnEllipsis) {
    const ElementNode node = Element{
        .ref = "e1", .role = "AXTextArea", .title = repeatedText("t", 121), .value = repeatedText("v", 600)};
    EXPECT_EQ(node.summaryLine(), "e1 AXTextArea \"" + repeatedText("t", 120) + "\u2026\" value:\"" +
                                      repeatedText("v", 500) + "\u2026\"");
    const ElementNode exact = Element{
        .ref = "e1", .role = "AXTextArea", .title = repeatedText("t", 120), .value = repeatedText("é", 500)};
    EXPECT_EQ(exact.summaryLine(),
              "e1 AXTextArea \"" + repeatedText("t", 120) + "\" value:\"" + repeatedText("é", 500) + "\"");
}

// An element counts only through its own action, its settable flag, or a non-empty title or value.
// Its identifier, its frame and its children do not count.
TEST(ElementNodeIsInteractable, NeedsSomethingToActOnOrRead) {
    struct Case {
        const char* name;
        ElementNode node;
        bool interactable;
    };
    const Case cases[] = {
        {"nothing", Element{.ref = "e1"}, false},
        {"empty title and value", Element{.ref = "e1", .title = "", .value = ""}, false},
        {"identifier and frame only", Element{.ref = "e1", .identifier = "x", .frame = rect(0, 0, 1, 1)},
         false},
        {"interactable children do not count",
         Element{.ref = "e1", .children = {Element{.ref = "e2", .actions = {"AXPress"}}}}, false},
        {"an action", Element{.ref = "e1", .actions = {"AXPress"}}, true},
        {"settable", Element{.ref = "e1", .settable = true}, true},
        {"a title", Element{.ref = "e1", .title = "Name"}, true},
        {"a value", Element{.ref = "e1", .value = "0"}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.node.isInteractable(), c.interactable) << c.name;
    }
}

// The base element sets every field, so each one-field change below must make the nodes unequal,
// down to a child's title.
TEST(ElementNodeEquality, ComparesEveryFieldAndFramesAsRectangles) {
    const Element base{.ref = "e1",
                       .role = "AXButton",
                       .subrole = "s",
                       .identifier = "i",
                       .title = "t",
                       .value = "v",
                       .frame = rect(10, 20, 30, 40),
                       .actions = {"AXPress"},
                       .settable = true,
                       .children = {Element{.ref = "e2"}}};
    const ElementNode node = base;
    EXPECT_EQ(node, ElementNode(base));
    const ElementNode copy = node;
    EXPECT_EQ(copy, node);

    // Copies the base, applies one change and reports whether the built node now differs.
    auto differs = [&](auto change) {
        Element other = base;
        change(other);
        return ElementNode(other) != node;
    };
    EXPECT_TRUE(differs([](Element& e) { e.ref = "e9"; }));
    EXPECT_TRUE(differs([](Element& e) { e.role = "AXCell"; }));
    EXPECT_TRUE(differs([](Element& e) { e.subrole.reset(); }));
    // An empty identifier differs from "i", so texts are compared exactly.
    EXPECT_TRUE(differs([](Element& e) { e.identifier = ""; }));
    EXPECT_TRUE(differs([](Element& e) { e.title = "T"; }));
    EXPECT_TRUE(differs([](Element& e) { e.value.reset(); }));
    EXPECT_TRUE(differs([](Element& e) { e.frame = rect(10, 20, 30, 41); }));
    EXPECT_TRUE(differs([](Element& e) { e.frame.reset(); }));
    EXPECT_TRUE(differs([](Element& e) { e.actions = {}; }));
    EXPECT_TRUE(differs([](Element& e) { e.settable = false; }));
    EXPECT_TRUE(differs([](Element& e) { e.children = {Element{.ref = "e2", .title = "x"}}; }));
    EXPECT_TRUE(differs([](Element& e) { e.children = {}; }));

    // A rectangle with a negative size is the same rectangle as its standardized form.
    EXPECT_FALSE(differs([](Element& e) { e.frame = rect(40, 60, -30, -40); }));
}

// A NaN never equals itself as a double, yet these nodes compare equal. A NaN x still differs from
// 0, so the NaN is not simply skipped.
TEST(ElementNodeEquality, AFrameHoldingNaNEqualsItself) {
    const Element element{.ref = "e1", .frame = rect(notANumber, 0, 10, notANumber)};
    EXPECT_EQ(ElementNode(element), ElementNode(element));
    EXPECT_NE(ElementNode(element), ElementNode(Element{.ref = "e1", .frame = rect(0, 0, 10, notANumber)}));
}
