/*
 * Tests for Diff::flatten and Diff::compute. Flatten maps each reference to its whole node, and
 * compute compares two snapshots and reports three things: added references as summary lines,
 * removed references as bare references, and changed watched properties as "was" and "now" texts.
 * Most tests go through diffOf, so each expected diff is checked on both paths: tree against tree,
 * and flattened map against flattened map. One case table drives how each property change is
 * described, in what order, and which differences are not counted as changes at all.
 */
#include "KestrioMCPCore/Snapshot/Diff.h"

#include "Support/ElementNodeBuilder.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kestrio;
using TestSupport::Element;
using TestSupport::rect;

namespace {

// Every fixture hangs under the window "e1", so the elements being compared always have a parent
// and never clash with the root's reference.
ElementNode root(std::vector<ElementNode> children) {
    return Element{.ref = "e1", .role = "AXWindow", .children = std::move(children)};
}

// Makes texts just past the cut limits seen below: 600 characters against the 500 kept of a value,
// and 121 against the 120 kept of a title.
std::string filled(char c, std::size_t times) {
    return std::string(times, c);
}

// The diff of two trees, checked to be the same whether the trees are compared directly or through
// their flattened maps (the two take different paths).
ElementDiff diffOf(const ElementNode& before, const ElementNode& after) {
    // Passing false says the after snapshot is complete, so removals are reported on the map path
    // just as on the tree path.
    const ElementDiff direct = Diff::compute(before, after);
    EXPECT_EQ(direct, Diff::compute(Diff::flatten(before), Diff::flatten(after), false));
    return direct;
}

} // namespace

// The walk meets the first "e3" inside "e2" and the second one later under the root. The later one
// overwrites the earlier, yet "e2" still carries its own child unchanged.
TEST(DiffFlatten, KeepsEveryNodeWholeUnderItsReferenceAndTheLastOccurrenceWins) {
    const ElementNode first = Element{.ref = "e3", .title = "first"};
    const ElementNode inner = Element{.ref = "e2", .children = {first}};
    const ElementNode last = Element{.ref = "e3", .title = "last"};
    const auto map = Diff::flatten(root({inner, last}));
    // Four nodes collapse to three entries, because both "e3" nodes share one key.
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map.at("e2"), inner);
    EXPECT_EQ(map.at("e2").children().at(0), first);
    EXPECT_EQ(map.at("e3"), last);
    EXPECT_EQ(map.at("e1").children().size(), 2u);
}

TEST(DiffCompute, EqualSnapshotsGiveAnEmptyDiff) {
    const ElementNode tree = root({Element{
        .ref = "e2", .role = "AXButton", .title = "OK", .frame = rect(1, 2, 3, 4), .actions = {"AXPress"}}});
    const ElementDiff diff = diffOf(tree, tree);
    EXPECT_TRUE(diff.isEmpty());
    EXPECT_EQ(diff, ElementDiff{});
    // The positional fields are added, removed and changed, so a diff holding only a removal is
    // not empty.
    EXPECT_FALSE((ElementDiff{{}, {"e2"}, {}}).isEmpty());
}

// Both lists are sorted as text, not by number: "e10" < "e11" < "e2" < "e9", and "e3" < "e30" <
// "e4". The nested "e11" is added in its own right, with the default role.
TEST(DiffCompute, ListsAddedAndRemovedReferencesInTextOrder) {
    const ElementNode before = root({Element{.ref = "e3"}, Element{.ref = "e30"}, Element{.ref = "e4"}});
    const ElementNode after =
        root({Element{.ref = "e9", .role = "AXButton", .title = "Nine", .actions = {"AXPress"}},
              Element{.ref = "e2", .role = "AXStaticText", .value = "two"},
              Element{.ref = "e10", .role = "AXCell", .children = {Element{.ref = "e11"}}}});
    const ElementDiff diff = diffOf(before, after);
    EXPECT_EQ(diff.added,
              (std::vector<std::string>{"e10 AXCell", "e11 AXGroup", "e2 AXStaticText value:\"two\"",
                                        "e9 AXButton \"Nine\" (AXPress)"}));
    EXPECT_EQ(diff.removed, (std::vector<std::string>{"e3", "e30", "e4"}));
    EXPECT_TRUE(diff.changed.empty());

    // A snapshot cut short: what the walk did not reach is not called gone; the rest is reported.
    const ElementDiff partial = Diff::compute(Diff::flatten(before), Diff::flatten(after), true);
    EXPECT_TRUE(partial.removed.empty());
    EXPECT_EQ(partial.added, diff.added);
}

TEST(DiffCompute, DescribesEachWatchedPropertyThatChanged) {
    // Each case puts "e2" under the same root on both sides, so only its properties can differ.
    // The changed list holds the expected reference, was and now texts in their reporting order.
    struct Case {
        const char* name;
        Element was;
        Element now;
        std::vector<ChangedField> changed;
    };
    // Traces worth knowing. A frame of (420,109,-120,-24) standardizes to 120×24 at (300,85).
    // Coordinates truncate toward zero, so -0.5 gives 0 and -1.5 gives -1. The values 300.2 and
    // 300.7 both print as 300 but still count as a move, so numbers are compared before they are
    // written.
    const Case cases[] = {
        {"absent value to empty text is no change",
         Element{.ref = "e2"},
         Element{.ref = "e2", .value = ""},
         {}},
        {"absent value to 1",
         Element{.ref = "e2"},
         Element{.ref = "e2", .value = "1"},
         {{"e2", "value:\"\"", "value:\"1\""}}},
        {"value is quoted",
         Element{.ref = "e2", .value = "a\nb"},
         Element{.ref = "e2", .value = "say \"\\\""},
         {{"e2", "value:\"a b\"", "value:\"say \\\"\\\\\\\"\""}}},
        {"long value is cut",
         Element{.ref = "e2", .value = "x"},
         Element{.ref = "e2", .value = filled('y', 600)},
         {{"e2", "value:\"x\"", "value:\"" + filled('y', 500) + "\u2026\""}}},
        {"title",
         Element{.ref = "e2", .title = "Old"},
         Element{.ref = "e2"},
         {{"e2", "title:\"Old\"", "title:\"\""}}},
        {"long title is cut at the label limit",
         Element{.ref = "e2"},
         Element{.ref = "e2", .title = filled('t', 121)},
         {{"e2", "title:\"\"", "title:\"" + filled('t', 120) + "\u2026\""}}},
        {"texts compare exactly",
         Element{.ref = "e2", .title = "ok"},
         Element{.ref = "e2", .title = "OK"},
         {{"e2", "title:\"ok\"", "title:\"OK\""}}},
        {"becomes settable",
         Element{.ref = "e2"},
         Element{.ref = "e2", .settable = true},
         {{"e2", "settable:false", "settable:true"}}},
        {"an action more",
         Element{.ref = "e2", .actions = {"AXPress"}},
         Element{.ref = "e2", .actions = {"AXPress", "AXShowMenu"}},
         {{"e2", "actions:(AXPress)", "actions:(AXPress,AXShowMenu)"}}},
        {"the same actions reordered",
         Element{.ref = "e2", .actions = {"AXPress", "AXShowMenu"}},
         Element{.ref = "e2", .actions = {"AXShowMenu", "AXPress"}},
         {{"e2", "actions:(AXPress,AXShowMenu)", "actions:(AXShowMenu,AXPress)"}}},
        {"action names are written as they are",
         Element{.ref = "e2"},
         Element{.ref = "e2", .actions = {"Name:Copy\nTarget:x"}},
         {{"e2", "actions:()", "actions:(Name:Copy\nTarget:x)"}}},
        {"moved right",
         Element{.ref = "e2", .frame = rect(300, 85, 120, 24)},
         Element{.ref = "e2", .frame = rect(310, 85, 120, 24)},
         {{"e2", "frame:[120\u00D724]@(300,85)", "frame:[120\u00D724]@(310,85)"}}},
        {"frame gone",
         Element{.ref = "e2", .frame = rect(300, 85, 120, 24)},
         Element{.ref = "e2"},
         {{"e2", "frame:[120\u00D724]@(300,85)", "frame:nil"}}},
        {"negative size is standardized",
         Element{.ref = "e2", .frame = rect(420, 109, -120, -24)},
         Element{.ref = "e2", .frame = rect(0, 0, 1, 1)},
         {{"e2", "frame:[120\u00D724]@(300,85)", "frame:[1\u00D71]@(0,0)"}}},
        {"same rectangle written with a negative size",
         Element{.ref = "e2", .frame = rect(420, 109, -120, -24)},
         Element{.ref = "e2", .frame = rect(300, 85, 120, 24)},
         {}},
        {"numbers truncate toward zero",
         Element{.ref = "e2", .frame = rect(-0.5, 1.9, 10.99, 2)},
         Element{.ref = "e2", .frame = rect(-1.5, 1.9, 10.99, 2)},
         {{"e2", "frame:[10\u00D72]@(0,1)", "frame:[10\u00D72]@(-1,1)"}}},
        {"a move below one point still counts",
         Element{.ref = "e2", .frame = rect(300.2, 85, 120, 24)},
         Element{.ref = "e2", .frame = rect(300.7, 85, 120, 24)},
         {{"e2", "frame:[120\u00D724]@(300,85)", "frame:[120\u00D724]@(300,85)"}}},
        {"a non-finite number reads nil",
         Element{.ref = "e2", .frame = rect(0, std::numeric_limits<double>::infinity(), 1, 1)},
         Element{.ref = "e2", .frame = rect(0, 0, 1, 1)},
         {{"e2", "frame:nil", "frame:[1\u00D71]@(0,0)"}}},
        {"an unchanged frame holding NaN",
         Element{.ref = "e2", .frame = rect(0, 0, std::numeric_limits<double>::quiet_NaN(), 1)},
         Element{.ref = "e2", .frame = rect(0, 0, std::numeric_limits<double>::quiet_NaN(), 1)},
         {}},
        {"value and frame: value first",
         Element{.ref = "e2", .value = "1", .frame = rect(0, 0, 1, 1)},
         Element{.ref = "e2", .value = "2", .frame = rect(0, 0, 2, 1)},
         {{"e2", "value:\"1\"", "value:\"2\""}, {"e2", "frame:[1\u00D71]@(0,0)", "frame:[2\u00D71]@(0,0)"}}},
        {"every property, in order",
         Element{.ref = "e2", .title = "a", .value = "a", .frame = rect(0, 0, 1, 1), .actions = {"AXPress"}},
         Element{.ref = "e2", .title = "b", .value = "b", .actions = {}, .settable = true},
         {{"e2", "value:\"a\"", "value:\"b\""},
          {"e2", "title:\"a\"", "title:\"b\""},
          {"e2", "settable:false", "settable:true"},
          {"e2", "actions:(AXPress)", "actions:()"},
          {"e2", "frame:[1\u00D71]@(0,0)", "frame:nil"}}},
        {"role, subrole, identifier and children are not watched",
         Element{.ref = "e2", .role = "AXButton", .subrole = "a", .identifier = "a"},
         Element{.ref = "e2", .role = "AXCheckBox", .subrole = "b", .identifier = "b"},
         {}},
    };
    // Each case is checked on both diff paths through diffOf.
    for (const Case& c : cases) {
        const ElementDiff diff = diffOf(root({c.was}), root({c.now}));
        // The case name is streamed into the failure message, so a failing row can be told apart
        // within the table.
        EXPECT_EQ(diff.changed, c.changed) << c.name;
        EXPECT_TRUE(diff.added.empty() && diff.removed.empty()) << c.name;
    }
}

// "e5" occurs twice on each side, and only the last occurrences are compared; both hold "same", so
// no change is reported for it. Changes come out sorted by reference text, putting "e10" before
// "e9".
TEST(DiffCompute, OrdersChangesByReferenceAndUsesTheLastOccurrence) {
    const ElementNode before =
        root({Element{.ref = "e9", .value = "a"}, Element{.ref = "e10", .value = "a"},
              Element{.ref = "e5", .value = "first"}, Element{.ref = "e5", .value = "same"}});
    const ElementNode after =
        root({Element{.ref = "e10", .value = "b"}, Element{.ref = "e9", .value = "b"},
              Element{.ref = "e5", .value = "other", .children = {Element{.ref = "e7", .title = "a"}}},
              Element{.ref = "e5", .value = "same"}, Element{.ref = "e7", .title = "b"}});
    const ElementDiff diff = diffOf(before, after);
    EXPECT_EQ(diff.changed, (std::vector<ChangedField>{{"e10", "value:\"a\"", "value:\"b\""},
                                                       {"e9", "value:\"a\"", "value:\"b\""}}));
    // "e7" is new, and its later top-level occurrence with title "b" replaces the nested one with
    // title "a".
    EXPECT_EQ(diff.added, (std::vector<std::string>{"e7 AXGroup \"b\""}));

    // New and gone children show up as references of their own, not as a change of their parent.
    const ElementDiff children = diffOf(root({Element{.ref = "e2", .children = {Element{.ref = "e3"}}}}),
                                        root({Element{.ref = "e2", .children = {Element{.ref = "e4"}}}}));
    // "e2" itself is not listed as changed, because children are not a watched property.
    EXPECT_EQ(children, (ElementDiff{{"e4 AXGroup"}, {"e3"}, {}}));
}
