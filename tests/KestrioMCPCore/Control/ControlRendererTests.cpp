/*
 * Pins down ControlRenderer's text output. The legend is a fixed 84-line block checked against a
 * golden file and built only once. Each node becomes one line of ref, type and whichever parts are
 * set, indented two spaces per depth, where a child's depth adds one plus its disclosure level and
 * the indent stops at 1000 levels. Rendering with the legend puts it before a "//" separator line.
 * Line and character budgets cut the body, count user-perceived characters and end a cut body with
 * a "showing N of M" footer.
 */
#include "KestrioMCPCore/Control/ControlRenderer.h"

#include "KestrioMCPCore/Control/GuidanceVerb.h"
#include "Support/GoldenText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kestrio;

namespace {

// Shared tail of the footer that a cut body ends with; footer() puts the kept and total line
// counts in front of it.
constexpr std::string_view footerTail =
    " lines — scope to one window with `window`, or raise `maxLines`/`maxChars`]";

std::string footer(std::size_t kept, std::size_t total) {
    return "// [showing " + std::to_string(kept) + " of " + std::to_string(total) + std::string(footerTail);
}

// Builds a childless node with only ref, type and optional label set; every other field keeps its
// default.
ControlNode leaf(std::string ref, std::string type, std::optional<std::string> label = std::nullopt) {
    return ControlNode{.ref = std::move(ref), .type = std::move(type), .label = std::move(label)};
}

ControlNode withKids(ControlNode node, std::vector<ControlNode> children) {
    node.children = std::move(children);
    return node;
}

// Renders without the legend; nullopt budgets mean no cut.
std::string plain(const ControlNode& root, std::optional<std::int64_t> maxLines = std::nullopt,
                  std::optional<std::int64_t> maxChars = std::nullopt) {
    return ControlRenderer::render(root, false, maxLines, maxChars);
}

// e1 with four children: five lines of "eN button" (9 or 10 characters each).
ControlNode fiveLines() {
    // Line widths with indentation are 8 for "e1 group" and 11 for each "  eN button", which the
    // character-budget sums below rely on.
    return withKids(leaf("e1", "group"),
                    {leaf("e2", "button"), leaf("e3", "button"), leaf("e4", "button"), leaf("e5", "button")});
}

// Splits on every line feed and keeps empty pieces, so text with n line feeds gives n + 1 lines
// and the legend's count is exact.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

// A tree that shows every part of a line, every kind of hidden count and every indentation rule.
ControlNode everyFeature() {
    ControlNode app = leaf("e1", "application", "Settings");
    app.states = {"frontmost"};

    // Quotes and backslashes in the label and identifier exercise the escaping that the golden
    // text records.
    ControlNode window = leaf("e2", "window", R"(Display "Pro" \ settings)");
    window.identifier = R"(main"Window)";
    window.actions = {"raise", "zoom"};
    window.hidden = HiddenCount::known(2);

    ControlNode field = leaf("e3", "textField", "Name");
    field.identifier = "computerName";
    field.textValue = "Varnel's Mac";
    field.placeholder = "Enter a name";
    field.states = {"editable", "focused"};
    field.actions = {"confirm"};

    ControlNode brightness = leaf("e4", "slider", "Brightness");
    brightness.numericValue = 0.72;
    brightness.minValue = 0;
    brightness.maxValue = 1;
    brightness.valueDescription = "72%";
    brightness.actions = {"inc", "dec"};

    ControlNode volume = leaf("e5", "slider", "Volume");
    volume.numericValue = 1234567;
    volume.minValue = 0;

    ControlNode count = leaf("e6", "stepper", "Count");
    // A negative NaN with only a maximum set shows how a non-number value is written next to a
    // one-sided range.
    count.numericValue = -std::numeric_limits<double>::quiet_NaN();
    count.maxValue = 10;

    ControlNode combo = leaf("e7", "comboBox", "Resolution");
    combo.textValue = "1512 × 982";
    combo.actions = {"menu", "press"};
    combo.hidden = HiddenCount::known(5);

    ControlNode popUp = leaf("e8", "popUpButton", "Size");
    popUp.textValue = "Large";
    popUp.valueDescription = "Large";

    ControlNode link = leaf("e9", "link", "Docs");
    link.url = R"(https://example.com/docs?q="x")";
    link.actions = {"press"};

    ControlNode checkBox = leaf("e10", "checkBox", "Wi-Fi");
    checkBox.states = {"disabled"};

    ControlNode table = leaf("e11", "table", "Devices");
    table.rowCount = 248;
    table.columnCount = 2;
    table.columnTitles = std::vector<std::string>{"Name", "Kind"};
    table.hidden = HiddenCount::known(243);

    // An empty label, an empty column-title list and an unknown hidden count are set here, as
    // opposed to being left unset, for the golden text to record.
    ControlNode list = leaf("e12", "list", "");
    list.rowCount = 5;
    list.columnTitles = std::vector<std::string>{};
    list.hidden = HiddenCount::unknown();

    ControlNode grid = leaf("e13", "grid");
    grid.columnCount = 3;
    // A backslash in one column title and a 45-character second title.
    grid.columnTitles = std::vector<std::string>{R"(A\B)", "abcdefghijabcdefghijabcdefghijabcdefghijklmno"};
    grid.hidden = HiddenCount::known(0);

    ControlNode row = leaf("e15", "row", "Level 1");
    row.disclosureLevel = 1;
    ControlNode cell = leaf("e16", "cell", "Child");
    cell.textValue = "";
    cell.valueDescription = "shown";
    ControlNode outline = withKids(leaf("e14", "outline", "Tree"), {withKids(row, {cell})});

    // A 130-character label together with a number, a text value and a matching description.
    ControlNode longLabel = leaf("e19", "button", std::string(130, 'x'));
    longLabel.numericValue = 3;
    longLabel.textValue = "three";
    longLabel.valueDescription = "three";

    ControlNode custom = leaf("e20", "button");
    custom.actions = {"AXScrollToVisible", "Copy  Paste"};

    ControlNode area = leaf("e21", "textArea");
    // A value that starts with a line feed and runs 600 characters, beside an empty placeholder
    // and url.
    area.textValue = "\n" + std::string(600, 'v');
    area.placeholder = "";
    area.url = "";

    ControlNode range = leaf("e22", "slider");
    range.numericValue = 0.5;
    range.minValue = -2.5;
    range.maxValue = 1e6;

    ControlNode negative = leaf("e23", "row", "Negative");
    // A negative disclosure level lowers the depth of this row and its child e24.
    negative.disclosureLevel = -5;
    negative.children = {leaf("e24", "cell", "Deep")};

    ControlNode menuBar = leaf("e25", "menuBar");
    menuBar.hidden = HiddenCount::unknown();

    window.children = {field,
                       brightness,
                       volume,
                       count,
                       combo,
                       popUp,
                       link,
                       checkBox,
                       table,
                       list,
                       grid,
                       outline,
                       leaf("e17", "", "Empty type"),
                       leaf("e18", "staticText",
                            "line one\r\nline two\xE2\x80\xA8"
                            "end"),
                       longLabel,
                       custom,
                       area,
                       range,
                       negative};
    app.children = {window, menuBar};
    return app;
}

} // namespace

TEST(ControlRendererGolden, LegendIsTheFixedEightyFourLines) {
    const std::string& legend = ControlRenderer::legend();
    EXPECT_EQ(legend, TestSupport::goldenText("KestrioMCPCore/Control/golden/legend.txt", legend));
    const auto lines = splitLines(legend);
    ASSERT_EQ(lines.size(), 84u);
    EXPECT_EQ(lines[0], "// HIERARCHY — one element per line, indented by tree depth:");
    // The reference verbs sit between the header and the closing text, each purpose starting after the
    // indent, the widest call (45 characters) and three spaces.
    const auto& verbs = Guidance::refVerbs();
    ASSERT_EQ(verbs.size(), 12u);
    // Verb i sits on legend row 20 + i, so the twelve verbs fill rows 20 to 31 and row 32 is the
    // bare "//" after them; 5 + 45 + 3 puts each purpose at column 53.
    for (std::size_t i = 0; i < verbs.size(); ++i) {
        EXPECT_EQ(lines[20 + i].substr(0, 5 + verbs[i].call.size()), "//   " + verbs[i].call);
        EXPECT_EQ(lines[20 + i].substr(53), verbs[i].purpose);
        EXPECT_EQ(lines[20 + i][52], ' ');
    }
    // The third verb, change_text, is fixed in full up to the purpose column.
    EXPECT_EQ(lines[22].substr(0, 53), R"(//   change_text(ref: "<ref>", value: "your text")   )");
    EXPECT_EQ(lines[32], "//");
    EXPECT_EQ(&legend, &ControlRenderer::legend()); // built once
}

// Renders everyFeature() with no budgets and compares it whole with the golden control tree.
TEST(ControlRendererGolden, EveryNodeFeature) {
    const std::string text = plain(everyFeature());
    EXPECT_EQ(text, TestSupport::goldenText("KestrioMCPCore/Control/golden/control_tree.txt", text));
}

TEST(ControlRendererGolden, LegendThenSeparatorThenBody) {
    const ControlNode root = withKids(leaf("e1", "application", "Demo"), {leaf("e2", "window", "Main")});
    const std::string legend = TestSupport::goldenText("KestrioMCPCore/Control/golden/legend.txt");
    // With the legend, the output is the legend, a "//" line and the body, each joined by a line
    // feed.
    EXPECT_EQ(ControlRenderer::render(root, true, std::nullopt, std::nullopt),
              legend + "\n//\n" + R"(e1 application "Demo")" + "\n" + R"(  e2 window "Main")");
    // A cut body still ends with the footer, after the legend and the body; the legend is not charged.
    EXPECT_EQ(ControlRenderer::render(root, true, 1, 30),
              legend + "\n//\n" + R"(e1 application "Demo")" + "\n" + footer(1, 2));
}

TEST(ControlRendererLines, OnlyThePartsThatApply) {
    struct Case {
        const char* name;
        ControlNode node;
        std::string line;
    };
    ControlNode ok = leaf("e6", "button", "OK");
    ok.actions = {"press"};
    ControlNode noMax = leaf("e7", "slider");
    noMax.minValue = 0;
    ControlNode noMin = leaf("e7", "slider");
    noMin.maxValue = 1;
    ControlNode both = leaf("e8", "cell");
    both.numericValue = 2;
    both.textValue = "two";
    ControlNode rows = leaf("e9", "list");
    rows.rowCount = 5;
    ControlNode cols = leaf("e9", "grid");
    cols.columnCount = 3;
    ControlNode quote = leaf("e10", "button", R"(say "hi")");
    ControlNode longId = leaf("e11", "group");
    longId.identifier = std::string(81, 'i');
    ControlNode longPlaceholder = leaf("e12", "textField");
    longPlaceholder.placeholder = std::string(121, 'p');
    ControlNode longUrl = leaf("e13", "link");
    longUrl.url = std::string(101, 'u');
    ControlNode longDescription = leaf("e14", "slider");
    longDescription.valueDescription = std::string(81, 'd');
    ControlNode hugeCount = leaf("e15", "table");
    hugeCount.rowCount = std::numeric_limits<std::int64_t>::max();
    hugeCount.hidden = HiddenCount::known(-3); // written as given
    ControlNode infinite = leaf("e16", "slider");
    infinite.numericValue = std::numeric_limits<double>::infinity();
    infinite.minValue = -std::numeric_limits<double>::infinity();

    // Each case shows one rule: a range prints as [min–max] with either end left blank, a number
    // is shown instead of text, long identifier, placeholder, url and description are cut at 80,
    // 120, 100 and 80 characters with "…", quotes are escaped, and counts and infinities print in
    // full decimal and as inf.
    const Case cases[] = {
        {"button", ok, R"(e6 button "OK" - press)"},
        {"empty label, no states", leaf("e6", "button", ""), "e6 button"},
        {"empty type", leaf("e6", ""), "e6 "},
        {"min only", noMax, "e7 slider [0–]"},
        {"max only", noMin, "e7 slider [–1]"},
        {"number wins over text", both, "e8 cell =2"},
        {"rows only", rows, "e9 list [5 items]"},
        {"columns only", cols, "e9 grid [3 cols]"},
        {"quote escaped", quote, R"(e10 button "say \"hi\"")"},
        {"identifier limit 80", longId, "e11 group #" + std::string(80, 'i') + "…"},
        {"placeholder limit 120", longPlaceholder,
         "e12 textField placeholder=\"" + std::string(120, 'p') + "…\""},
        {"url limit 100", longUrl, "e13 link url=\"" + std::string(100, 'u') + "…\""},
        {"description limit 80", longDescription, "e14 slider (" + std::string(80, 'd') + "…)"},
        {"big numbers in decimal", hugeCount, "e15 table [9223372036854775807 items] [-3 hidden]"},
        {"infinities", infinite, "e16 slider =inf [-inf–]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plain(c.node), c.line) << c.name;
    }
}

TEST(ControlRendererIndentation, DisclosureLevelsAddToDepth) {
    // Each child's depth is its parent's depth plus one plus its own disclosure level, at two
    // spaces per level.
    ControlNode row = leaf("e3", "row");
    row.disclosureLevel = 2;
    ControlNode outlineChild = leaf("e2", "outline");
    outlineChild.disclosureLevel = 1;
    outlineChild.children = {withKids(row, {leaf("e4", "cell")})};
    // e2 at 0+1+1 = 2, e3 at 2+1+2 = 5, e4 at 6.
    EXPECT_EQ(plain(withKids(leaf("e1", "group"), {outlineChild})),
              "e1 group\n    e2 outline\n          e3 row\n            e4 cell");
}

TEST(ControlRendererIndentation, AppReportedLevelsSaturateAndTheIndentIsCapped) {
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    ControlNode huge = leaf("e2", "row");
    // Levels near the int64 maximum saturate instead of wrapping, so e2 and its child e3 both sit
    // at the indentation cap.
    huge.disclosureLevel = 9'000'000'000'000'000'000;
    ControlNode evenMore = leaf("e3", "row");
    evenMore.disclosureLevel = max; // parent level + 1 + max would overflow
    ControlNode lowest = leaf("e4", "row");
    // At the minimum level e4's depth stays far below zero, so it and its child e5 print with no
    // indent at all.
    lowest.disclosureLevel = min;
    lowest.children = {leaf("e5", "cell")};
    huge.children = {evenMore};
    const std::string text = plain(withKids(leaf("e1", "group"), {huge, lowest}), std::nullopt, std::nullopt);
    // The cap is 2000 spaces, that is 1000 levels at two spaces each.
    const std::string capped(2000, ' ');
    EXPECT_EQ(text, "e1 group\n" + capped + "e2 row\n" + capped + "e3 row\ne4 row\ne5 cell");

    // A chain deeper than the cap: indentation stops growing at 1000 levels.
    ControlNode chain = leaf("e1200", "group");
    for (int i = 1199; i >= 1; --i) {
        ControlNode parent = leaf("e" + std::to_string(i), "group");
        parent.children.push_back(std::move(chain)); // moved, not copied: the chain is deep
        chain = std::move(parent);
    }
    const auto lines = splitLines(plain(chain));
    ASSERT_EQ(lines.size(), 1200u);
    // e1000 sits at depth 999, 1998 spaces; from e1001 on, depth 1000 and beyond all print at the
    // cap.
    EXPECT_EQ(lines[999], std::string(1998, ' ') + "e1000 group");
    EXPECT_EQ(lines[1000], capped + "e1001 group");
    EXPECT_EQ(lines[1199], capped + "e1200 group");
}

TEST(ControlRendererBudgets, LineBudget) {
    const std::string all = "e1 group\n  e2 button\n  e3 button\n  e4 button\n  e5 button";
    // No budget, zero, a negative value, exactly five and a larger value all leave the five lines
    // untouched.
    for (const std::optional<std::int64_t> noCut :
         {std::optional<std::int64_t>{}, std::optional<std::int64_t>{0}, std::optional<std::int64_t>{-4},
          std::optional<std::int64_t>{5}, std::optional<std::int64_t>{99}}) {
        EXPECT_EQ(plain(fiveLines(), noCut), all);
    }
    // A budget of 2 keeps the first two lines with their line feeds, and the footer that follows
    // reports 2 of 5.
    EXPECT_EQ(plain(fiveLines(), 2), "e1 group\n  e2 button\n" + footer(2, 5));
    EXPECT_EQ(plain(fiveLines(), 4), "e1 group\n  e2 button\n  e3 button\n  e4 button\n" + footer(4, 5));
    // A single uncut line carries no trailing line feed.
    EXPECT_EQ(plain(leaf("e1", "button", "OK")), R"(e1 button "OK")");
}

TEST(ControlRendererBudgets, CharacterBudget) {
    // "e1 button" is 9 characters: with its line feed it fills a budget of 10 exactly.
    EXPECT_EQ(plain(leaf("e1", "button"), std::nullopt, 10), "e1 button");
    // "e1 buttons" is 10 characters and does not fit: its first 10 characters and "…", then the footer.
    EXPECT_EQ(plain(leaf("e1", "buttons"), std::nullopt, 10), "e1 buttons…\n" + footer(1, 1));
    // With a budget of 4, only "e1 b" fits before the ellipsis.
    EXPECT_EQ(plain(leaf("e1", "buttons"), std::nullopt, 4), "e1 b…\n" + footer(1, 1));
    // Indentation counts and every kept line pays for its line feed: 9 + 12 = 21.
    EXPECT_EQ(plain(fiveLines(), std::nullopt, 21), "e1 group\n  e2 button\n" + footer(2, 5));
    // At 20 the second line, which would bring the total to 21, does not fit; unlike a lone first
    // line, it is dropped whole rather than cut, so only the first line and the footer remain.
    EXPECT_EQ(plain(fiveLines(), std::nullopt, 20), "e1 group\n" + footer(1, 5));
    // Zero, negative and very large character budgets all give the uncut text.
    for (const std::int64_t noCut : {0, -1, 1'000'000}) {
        EXPECT_EQ(plain(fiveLines(), std::nullopt, noCut), plain(fiveLines()));
    }
    // The line budget applies first, then the character budget to what is left.
    EXPECT_EQ(plain(fiveLines(), 3, 21), "e1 group\n  e2 button\n" + footer(2, 5));
    EXPECT_EQ(plain(fiveLines(), 2, 1000), "e1 group\n  e2 button\n" + footer(2, 5));
}

TEST(ControlRendererBudgets, CharactersAreUserPerceived) {
    // "e1 " + 4 accented letters = 7 characters but 15 bytes.
    const std::string accented = "e\xCC\x81"
                                 "e\xCC\x81"
                                 "e\xCC\x81"
                                 "e\xCC\x81";
    const ControlNode node = leaf("e1", accented);
    // Seven characters plus the line feed fill a budget of 8 exactly, though the line is 15 bytes.
    EXPECT_EQ(plain(node, std::nullopt, 8), "e1 " + accented);
    // At 5 the line keeps "e1 " and two accented letters, five characters, before the ellipsis and
    // the footer.
    EXPECT_EQ(plain(node, std::nullopt, 5), "e1 e\xCC\x81"
                                            "e\xCC\x81…\n" +
                                                footer(1, 1));
}
