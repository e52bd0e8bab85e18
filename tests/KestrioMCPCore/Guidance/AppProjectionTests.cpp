/*
 * Tests AppProjection, which turns a ControlNode tree built with the Node fixture builder into an
 * AppSummary. The summary holds the windows with their titles and match hints, the active window,
 * the labelled items of the first menu bar, and the active window's controls sorted into Buttons,
 * Text fields, Other and Text groups. The helpers build an application root or a bare window and
 * flatten a group's entries to their detail strings. The first tests fix the text shaping that the
 * other outputs rely on: oneLine replaces line breaks and tabs and cuts by characters, and
 * quotedOneLine adds quotes on top of that.
 */
#include "KestrioMCPCore/Guidance/AppProjection.h"

#include "Support/GuidanceFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kestrio;
using kestrio::TestSupport::Node;

namespace {

// Builds the long inputs for the cut-length cases. With times 0 it gives an empty string.
std::string repeated(std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) {
        out.append(piece);
    }
    return out;
}

// Wraps the given children in an application node with ref e1 and label "App", the root that
// project, windowNodes and menus expect.
ControlNode appWith(std::initializer_list<ControlNode> children) {
    return Node("e1", "application").label("App").children(children);
}

// The groups of a window holding the given controls.
std::vector<AppSummary::Group> groupsOf(std::initializer_list<ControlNode> controls) {
    // Calls groups on the window node itself, so these tests classify controls without any window
    // detection.
    return AppProjection::groups(Node("e2", "window").children(controls));
}

// Reduces a group to its detail strings in entry order, so tests can compare them as one vector.
std::vector<std::string> details(const AppSummary::Group& group) {
    std::vector<std::string> out;
    for (const AppSummary::Entry& entry : group.entries) {
        out.push_back(entry.detail);
    }
    return out;
}

} // namespace

// CR is turned into the same escaped break as LF, so CR LF gives two breaks. Tabs become spaces,
// and quotes, backslashes and control bytes pass unchanged. The limit counts characters, not
// bytes, and the ellipsis is added only past the limit: 81 x with a limit of 80 gives 80 x plus
// "…".
TEST(AppProjectionOneLine, ReplacesBreaksAndTabsAndCutsByCharacters) {
    struct Case {
        std::string text;
        std::size_t limit;
        std::string expected;
    };
    const std::string e = "e\xCC\x81"; // e and a combining acute accent: one character
    const Case cases[] = {
        {"a\nb", 80, "a\\nb"},
        {"a\rb", 80, "a\\nb"},
        {"a\r\nb", 80, "a\\n\\nb"}, // plain replacements, line feeds first
        {"a\tb", 80, "a b"},
        {"back\\slash \"quoted\" \x01", 80, "back\\slash \"quoted\" \x01"},
        {repeated("x", 80), 80, repeated("x", 80)},
        {repeated("x", 81), 80, repeated("x", 80) + "…"},
        {repeated(e, 41), 40, repeated(e, 40) + "…"},
        {repeated(e, 40), 40, repeated(e, 40)},
        // The cut counts the text after the replacements: each break became two characters.
        {repeated("\n", 21), 40, repeated("\\n", 20) + "…"},
    };
    // Streaming the input into the failure message shows which case failed.
    for (const Case& c : cases) {
        EXPECT_EQ(AppProjection::oneLine(c.text, c.limit), c.expected) << c.text;
    }
}

// The result is wrapped in quotes, and only quotes are escaped. The default cut of 80 is applied
// before escaping, so 81 quotes give 80 escaped quotes (160 characters) plus the ellipsis: the
// result can run past 80.
TEST(AppProjectionQuotedOneLine, EscapesQuotesButNeverDoublesBackslashes) {
    EXPECT_EQ(AppProjection::quotedOneLine("say \"hi\""), "\"say \\\"hi\\\"\"");
    EXPECT_EQ(AppProjection::quotedOneLine("C:\\dir"), "\"C:\\dir\"");
    EXPECT_EQ(AppProjection::quotedOneLine("a\nb"), "\"a\\nb\"");
    EXPECT_EQ(AppProjection::quotedOneLine(""), "\"\"");
    // Cut at 80 before escaping, so a quote past the cut leaves no trace.
    EXPECT_EQ(AppProjection::quotedOneLine(repeated("q", 80) + "\""), "\"" + repeated("q", 80) + "…\"");
    EXPECT_EQ(AppProjection::quotedOneLine(repeated("\"", 81)), "\"" + repeated("\\\"", 80) + "…\"");
}

// A missing label gives the title "(untitled)" with an empty hint, while an empty label stays
// empty. The title is the oneLine form cut at 80. The match hint is the raw text up to the first
// lone LF, cut to 60 characters with no ellipsis, and tabs and CR are kept.
TEST(AppProjectionWindows, TitlesAndMatchHints) {
    struct Case {
        std::optional<std::string> label;
        std::string title;
        std::string matchHint;
    };
    const Case cases[] = {
        {std::nullopt, "(untitled)", ""},
        {"", "", ""},
        {"Inbox\nMail", "Inbox\\nMail", "Inbox"},
        {repeated("t", 80), repeated("t", 80), repeated("t", 60)},
        {repeated("t", 81), repeated("t", 80) + "…", repeated("t", 60)},
        {repeated("h", 70), repeated("h", 70), repeated("h", 60)},
        // A CR LF pair is one character that is not a line feed: the first line ends at the lone LF.
        {"a\r\nb\nc", "a\\n\\nb\\nc", "a\r\nb"},
        {"tab\there\rstill", "tab here\\nstill", "tab\there\rstill"},
        {"\nleading", "\\nleading", ""},
    };
    for (const Case& c : cases) {
        Node window("e2", "window");
        if (c.label) {
            window.label(*c.label);
        }
        // With a single window and an empty last argument, that window is still flagged active and
        // copied into activeWindow.
        const AppSummary summary = AppProjection::project(appWith({window}), "App", 1, "b", std::nullopt);
        ASSERT_EQ(summary.windows.size(), 1u);
        EXPECT_EQ(summary.windows[0].title, c.title);
        EXPECT_EQ(summary.windows[0].matchHint, c.matchHint);
        EXPECT_TRUE(summary.windows[0].isActive);
        ASSERT_TRUE(summary.activeWindow);
        EXPECT_EQ(summary.activeWindow->title, c.title);
    }
}

// Only direct children of the root count. A child qualifies by a window or sheet role, or, like e5
// with no role, by its type. The window nested in a group and the capitalised type "Window" are
// not picked.
TEST(AppProjectionWindows, WindowNodesAreDirectChildrenOfAWindowTypeByRoleOrType) {
    const ControlNode app = appWith({
        Node("e2", "window").label("plain"),
        Node("e3", "dialog").role("window"),
        Node("e4", "customPanel").role("sheet"),
        Node("e5", "floatingWindow").noRole(),
        Node("e6", "group").children({Node("e7", "window")}),
        Node("e8", "menuBar"),
        Node("e9", "Window"),
    });
    std::vector<std::string> refs;
    for (const ControlNode* window : AppProjection::windowNodes(app)) {
        refs.push_back(window->ref);
    }
    EXPECT_EQ(refs, (std::vector<std::string>{"e2", "e3", "e4", "e5"}));
}

// The hint is checked first: an exact label beats an earlier label that only contains the hint.
// Then comes the first window in "main" state, then the first in "focused" state, then the first
// window of all. The hint match is case-sensitive.
TEST(AppProjectionWindows, ActiveWindowPrefersHintThenMainThenFocusedThenFirst) {
    const ControlNode app = appWith({
        Node("e2", "window").label("Doc 1"),
        Node("e3", "window").label("Doc").states({"focused"}),
        Node("e4", "window").states({"main"}),
        Node("e5", "window").label("Doc 2").states({"focused", "main"}),
    });
    const std::vector<const ControlNode*> windows = AppProjection::windowNodes(app);
    struct Case {
        std::optional<std::string> hint;
        std::string active;
    };
    const Case cases[] = {
        {"Doc", "e3"}, // an exact label wins over an earlier one that contains it
        {"oc", "e2"},  // else the first that contains it
        {"doc", "e4"}, // case-sensitive: no match, so the first "main" window
        {"", "e2"},    // every label contains the empty text
        {std::nullopt, "e4"},
    };
    for (const Case& c : cases) {
        const ControlNode* active = AppProjection::activeWindowNode(windows, c.hint);
        ASSERT_NE(active, nullptr);
        EXPECT_EQ(active->ref, c.active) << c.hint.value_or("(no hint)");
    }

    // With no main window, the focused window wins over the first one.
    const ControlNode focusedOnly = appWith({Node("e2", "window"), Node("e3", "window").states({"focused"})});
    EXPECT_EQ(AppProjection::activeWindowNode(AppProjection::windowNodes(focusedOnly), std::nullopt)->ref,
              "e3");
    const ControlNode plain = appWith({Node("e2", "sheet"), Node("e3", "window")});
    // A sheet counts as a window here, so it is the fallback when the hint matches nothing and no
    // window is main or focused. An empty list gives nullptr.
    EXPECT_EQ(AppProjection::activeWindowNode(AppProjection::windowNodes(plain), "nothing")->ref, "e2");
    EXPECT_EQ(AppProjection::activeWindowNode({}, "Doc"), nullptr);
}

// Exact matches are counted if any exist, otherwise labels containing the text: "Notes" gives 1
// and "Note" gives 2. The match is case-sensitive, and the unlabelled window never matches.
TEST(AppProjectionWindows, WindowsMatchingCountsExactLabelsElseSubstrings) {
    const ControlNode app = appWith({
        Node("e2", "window").label("Notes"),
        Node("e3", "window").label("Notes 2"),
        Node("e4", "window"),
    });
    const std::vector<const ControlNode*> windows = AppProjection::windowNodes(app);
    EXPECT_EQ(AppProjection::windowsMatching(windows, "Notes"), 1);
    EXPECT_EQ(AppProjection::windowsMatching(windows, "Note"), 2);
    EXPECT_EQ(AppProjection::windowsMatching(windows, "note"), 0);
    EXPECT_EQ(AppProjection::windowsMatching(windows, "Mail"), 0);
}

TEST(AppProjectionProject, AppWithoutWindowsOrMenuBar) {
    const AppSummary summary =
        AppProjection::project(appWith({Node("e2", "group")}), "Tool \"X\"", -4, "", std::string("Doc"));
    EXPECT_EQ(summary, (AppSummary{"Tool \"X\"", -4, "", {}, {}, std::nullopt}));
}

TEST(AppProjectionMenus, LabelledDirectChildrenOfTheFirstMenuBar) {
    // The first menu bar is found depth-first anywhere under the root, so the one nested in the
    // window beats the later top-level bar. Only its direct children with a non-empty label become
    // items, each label put through oneLine, so the tab becomes a space. The grandchild menu is
    // not listed.
    const ControlNode app = appWith({
        Node("e2", "window")
            .children({Node("e3", "group")
                           .children({Node("e4", "menuBar")
                                          .children({
                                              Node("e5", "menuBarItem").label("Apple"),
                                              Node("e6", "menuBarItem"),
                                              Node("e7", "menuBarItem").label(""),
                                              Node("e8", "menuBarItem")
                                                  .label("File\tMenu")
                                                  .children({Node("e9", "menu").label("Deep")}),
                                          })})}),
        Node("e10", "menuBar").children({Node("e11", "menuBarItem").label("Second bar")}),
    });
    EXPECT_EQ(AppProjection::menus(app),
              (std::vector<AppSummary::MenuRef>{{"e5", "Apple"}, {"e8", "File Menu"}}));
    EXPECT_TRUE(AppProjection::menus(appWith({Node("e2", "window")})).empty());
    // The starting node itself is never the hit.
    const ControlNode bar = Node("e1", "menuBar").children({Node("e2", "group")});
    EXPECT_EQ(AppProjection::firstDescendant(bar, "menuBar"), nullptr);
    EXPECT_EQ(AppProjection::firstDescendant(bar, "group"), &bar.children[0]);
}

// Every descendant is classified, including the text inside a button. A node with nothing to read
// or act on is dropped. e4 and e15, whose type differs from their role, get a type suffix in their
// detail; checkBox, which has no role, does not. Groups come out as Buttons, Text fields, Other,
// Text.
TEST(AppProjectionGroups, ClassifiesEveryDescendantIntoOneGroup) {
    const std::vector<AppSummary::Group> groups = groupsOf({
        Node("e3", "button").label("Save").actions({"press"}),
        Node("e4", "closeButton").role("button").label("Close"),
        Node("e5", "checkBox").noRole().label("Wrap"),
        Node("e6", "group")
            .children({
                Node("e7", "textField").label("Name").text("Ada"),
                // Controls inside a button are classified too.
                Node("e8", "button").label("Outer").children({Node("e9", "staticText").label("Inner")}),
            }),
        Node("e10", "staticText"),                           // nothing to read: dropped, not "Other"
        Node("e11", "heading").label("").actions({"press"}), // empty label: dropped as well
        Node("e12", "slider").label("Volume").actions({"inc", "dec"}),
        Node("e13", "cell").text(""), // a present value counts, even empty
        Node("e14", "group"),         // nothing to act on: dropped
        Node("e15", "tab").role("radioButton").label("General"),
        Node("e16", "text").label("caption"),
    });
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0].name, "Buttons");
    EXPECT_EQ(groups[0].itemLabel, "Button");
    EXPECT_EQ(details(groups[0]),
              (std::vector<std::string>{"Save", "Close (closeButton)", "Wrap", "Outer", "General (tab)"}));
    EXPECT_EQ(groups[1].name, "Text fields");
    EXPECT_EQ(groups[1].itemLabel, "Text field");
    EXPECT_EQ(details(groups[1]),
              (std::vector<std::string>{"title \"Name\", placeholder \"\", contents: \"Ada\""}));
    EXPECT_EQ(groups[2].name, "Other");
    EXPECT_EQ(groups[2].itemLabel, "Other");
    EXPECT_EQ(details(groups[2]), (std::vector<std::string>{"Volume (slider)"}));
    EXPECT_EQ(groups[2].unnamed, 1); // the cell without a label
    EXPECT_EQ(groups[3].name, "Text");
    EXPECT_EQ(details(groups[3]), (std::vector<std::string>{"\"Inner\"", "\"caption\""}));
    EXPECT_EQ(groups[3].unnamed, 0);
    EXPECT_EQ(groups[0].entries[1].ref, "e4");
}

// The group order stays fixed even though the Text control comes first in the tree. A link with a
// press action lands in Other.
TEST(AppProjectionGroups, EmptyGroupsAreLeftOutAndTheOrderIsFixed) {
    const std::vector<AppSummary::Group> groups = groupsOf({
        Node("e3", "staticText").label("first in the tree"),
        Node("e4", "link").label("Docs").actions({"press"}),
    });
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].name, "Other");
    EXPECT_EQ(groups[1].name, "Text");
    EXPECT_TRUE(groupsOf({Node("e3", "group")}).empty());
}

// total counts every distinct entry, entries keeps the first 60, and more is total minus 60: 130
// buttons give 60 entries and 70 more, 60 buttons give 0 more. The last kept ref is e159, since
// refs start at 100.
TEST(AppProjectionGroups, CountsDistinctEntriesAndCutsAfterSixty) {
    for (const std::size_t count : {60u, 61u, 130u}) {
        Node window("e2", "window");
        for (std::size_t i = 0; i < count; ++i) {
            window.child(Node("e" + std::to_string(100 + i), "button").label("B" + std::to_string(i)));
        }
        const std::vector<AppSummary::Group> groups = AppProjection::groups(window);
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(groups[0].total, static_cast<std::int64_t>(count));
        EXPECT_EQ(groups[0].entries.size(), 60u);
        EXPECT_EQ(groups[0].more, static_cast<std::int64_t>(count - 60));
        EXPECT_EQ(groups[0].entries.back().ref, "e159");
    }
}

// Duplicates are found by description, so the second "OK" is neither an entry nor unnamed. The two
// empty labels collapse into one entry. total is 3 and unnamed is 2.
TEST(AppProjectionGroups, DuplicatesAreSkippedAndUndescribedControlsCountedUnnamed) {
    const std::vector<AppSummary::Group> groups = groupsOf({
        Node("e3", "button").label("OK"),
        Node("e4", "button").label("OK"), // same description: neither an entry nor unnamed
        Node("e5", "button"), Node("e6", "button"),
        Node("e7", "button").label(""), // present but empty: an entry with an empty description
        Node("e8", "button").label(""),
        Node("e9", "closeButton").role("button").label("OK"), // "OK (closeButton)" is another description
    });
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(details(groups[0]), (std::vector<std::string>{"OK", "", "OK (closeButton)"}));
    EXPECT_EQ(groups[0].total, 3);
    EXPECT_EQ(groups[0].unnamed, 2);
    EXPECT_EQ(groups[0].more, 0);

    // A group of only unnamed buttons still appears. In the field order name, itemLabel, entries,
    // unnamed, more, total, it has unnamed 3 and total 0.
    const std::vector<AppSummary::Group> unnamedOnly =
        groupsOf({Node("e3", "button"), Node("e4", "button"), Node("e5", "button")});
    ASSERT_EQ(unnamedOnly.size(), 1u);
    EXPECT_EQ(unnamedOnly[0], (AppSummary::Group{"Buttons", "Button", {}, 3, 0, 0}));
}

// Search fields, text areas and combo boxes are text fields. Each description quotes the title,
// placeholder and contents, with quotes and breaks escaped but backslashes not doubled. A field is
// unnamed only when all three are empty or absent.
TEST(AppProjectionGroups, TextFieldDescriptionsAndUnnamedFields) {
    const std::vector<AppSummary::Group> groups = groupsOf({
        Node("e3", "searchField").placeholder("Search").text(""),
        Node("e4", "textField").label("").placeholder("").text(""), // all empty: unnamed
        Node("e5", "textArea"),                                     // all absent: unnamed
        Node("e6", "comboBox").label("Say \"hi\"\\").text("line 1\nline 2"),
    });
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(details(groups[0]),
              (std::vector<std::string>{
                  "title \"\", placeholder \"Search\", contents: \"\"",
                  "title \"Say \\\"hi\\\"\\\", placeholder \"\", contents: \"line 1\\nline 2\"",
              }));
    EXPECT_EQ(groups[0].unnamed, 2);
}

// The same label keeps its quotes and backslashes raw in Buttons and Other. Only the text field
// and Text descriptions escape the quotes.
TEST(AppProjectionGroups, QuotesEscapedOnlyInTextAndTextFieldDescriptions) {
    const std::string label = "a \"b\" \\c";
    const std::vector<AppSummary::Group> groups = groupsOf({
        Node("e3", "button").label(label),
        Node("e4", "textField").label(label),
        Node("e5", "row").label(label).actions({"press"}),
        Node("e6", "staticText").label(label),
    });
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(details(groups[0])[0], "a \"b\" \\c");
    EXPECT_EQ(details(groups[1])[0], "title \"a \\\"b\\\" \\c\", placeholder \"\", contents: \"\"");
    EXPECT_EQ(details(groups[2])[0], "a \"b\" \\c (row)");
    EXPECT_EQ(details(groups[3])[0], "\"a \\\"b\\\" \\c\"");
}

// An entry label is the non-empty label, otherwise the placeholder, put through oneLine and cut at
// 40 with an ellipsis: 45 L give 40 L plus "…". A value alone gives no label.
TEST(AppProjectionGroups, EntryLabelsComeFromLabelElsePlaceholder) {
    const std::vector<AppSummary::Group> groups = groupsOf({
        Node("e3", "textField").label("").placeholder("Search"),
        Node("e4", "textField").label(repeated("L", 45)),
        Node("e5", "textField").text("only a value"),
        Node("e6", "textField").label("Two\nlines").placeholder("ignored"),
    });
    ASSERT_EQ(groups.size(), 1u);
    const std::vector<AppSummary::Entry>& entries = groups[0].entries;
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].label, "Search");
    EXPECT_EQ(entries[1].label, repeated("L", 40) + "…");
    EXPECT_EQ(entries[2].label, std::nullopt);
    EXPECT_EQ(entries[3].label, "Two\\nlines");
}

// The cut at 80 is applied to the label before the type suffix is added, so the ellipsis sits
// inside the suffix.
TEST(AppProjectionGroups, LongDescriptionsAreCutAtEighty) {
    const std::vector<AppSummary::Group> groups = groupsOf({
        Node("e3", "closeButton").role("button").label(repeated("c", 81)),
        Node("e4", "slider").label(repeated("s", 90)).actions({"inc"}),
    });
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(details(groups[0])[0], repeated("c", 80) + "… (closeButton)");
    EXPECT_EQ(details(groups[1])[0], repeated("s", 80) + "… (slider)");
}
