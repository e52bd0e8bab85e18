/*
 * Tests HiddenCount, a value that is a known count, none or unknown and whose arithmetic
 * saturates. It also checks ControlNode equality and copying, and the static ControlTree helpers
 * find, replacingSubtree, nodeCount and parentLinks. Most tree tests share one small tree in which
 * the reference e2 appears twice, so each helper's handling of repeated references shows in its
 * result.
 */
#include "KestrioMCPCore/Control/ControlTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kestrio;

namespace kestrio {
// Placed in namespace kestrio so that gtest finds it by argument-dependent lookup and prints a
// HiddenCount as known(n), none or unknown when a comparison fails.
void PrintTo(const HiddenCount& hidden, std::ostream* out) {
    switch (hidden.kind()) {
    case HiddenCount::Kind::known:
        *out << "known(" << hidden.count() << ")";
        break;
    case HiddenCount::Kind::none:
        *out << "none";
        break;
    case HiddenCount::Kind::unknown:
        *out << "unknown";
        break;
    }
}
} // namespace kestrio

namespace {

// Builds a "group" node with every other field left at its default, so two trees built this way
// differ only in their references, shapes and any fields a test sets.
ControlNode node(std::string ref, std::vector<ControlNode> children = {}) {
    return ControlNode{.ref = std::move(ref), .type = "group", .children = std::move(children)};
}

// e1 ─┬─ e2 ─── e3
//     ├─ e4 ─── e2 (a second node with the reference e2, labelled "again")
//     └─ e5
ControlNode treeWithRepeatedRef() {
    // The label is the only difference between the two e2 nodes, which lets the find test tell
    // which one it got.
    ControlNode again = node("e2");
    again.label = "again";
    return node("e1", {node("e2", {node("e3")}), node("e4", {again}), node("e5")});
}

} // namespace

// Equality compares the kind first and then the count, so known(0) is not the same as none. A
// default-constructed HiddenCount is none.
TEST(HiddenCount, EqualityByCaseAndCount) {
    EXPECT_EQ(HiddenCount::known(3), HiddenCount::known(3));
    EXPECT_NE(HiddenCount::known(3), HiddenCount::known(4));
    EXPECT_NE(HiddenCount::known(0), HiddenCount::none());
    EXPECT_EQ(HiddenCount(), HiddenCount::none());
    EXPECT_EQ(HiddenCount::unknown(), HiddenCount::unknown());
    EXPECT_NE(HiddenCount::unknown(), HiddenCount::none());
}

// ofDifference(total, taken) gives none whenever the difference is zero or less, and it clamps to
// the int64 maximum instead of overflowing. For example, 0 - min would be 2^63, so the result is
// known(max), and -5 - min is known(max - 4). When adding, none plus a positive number becomes
// known, none plus zero stays none, and unknown absorbs any amount.
TEST(HiddenCount, ArithmeticOnAppReportedCountsSaturates) {
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    struct Case {
        std::int64_t total;
        std::int64_t taken;
        HiddenCount expected;
    };
    const Case differences[] = {
        {1000, 20, HiddenCount::known(980)}, {20, 20, HiddenCount::none()},
        {5, 20, HiddenCount::none()}, // more rows loaded than the app admits to
        {0, 0, HiddenCount::none()},         {max, -1, HiddenCount::known(max)}, // would overflow upwards
        {min, 1, HiddenCount::none()},                                           // would overflow downwards
        {0, min, HiddenCount::known(max)},   {-5, min, HiddenCount::known(max - 4)},
    };
    for (const Case& c : differences) {
        EXPECT_EQ(HiddenCount::ofDifference(c.total, c.taken), c.expected) << c.total << " - " << c.taken;
    }
    EXPECT_EQ(HiddenCount::known(2).adding(3), HiddenCount::known(5));
    EXPECT_EQ(HiddenCount::known(max).adding(1), HiddenCount::known(max));
    EXPECT_EQ(HiddenCount::none().adding(4), HiddenCount::known(4));
    EXPECT_EQ(HiddenCount::none().adding(0), HiddenCount::none());
    EXPECT_EQ(HiddenCount::unknown().adding(7), HiddenCount::unknown());
}

// Equality goes deep through children and checks every field. An absent optional differs from an
// empty vector, and because doubles compare numerically, a NaN numericValue makes a node unequal
// to itself while 0.0 and -0.0 count as equal.
TEST(ControlNode, EqualityCoversEveryFieldAndNaNEqualsNothing) {
    const ControlNode base = treeWithRepeatedRef();
    EXPECT_EQ(base, treeWithRepeatedRef());

    ControlNode deeper = base;
    deeper.children[0].children[0].states = {"focused"};
    EXPECT_NE(base, deeper);

    ControlNode hidden = base;
    hidden.hidden = HiddenCount::unknown();
    EXPECT_NE(base, hidden);

    ControlNode absentVersusEmpty = base;
    absentVersusEmpty.columnTitles = std::vector<std::string>{};
    EXPECT_NE(base, absentVersusEmpty);

    ControlNode nan = node("e9");
    nan.numericValue = std::nan("");
    EXPECT_NE(nan, nan);

    ControlNode zero = node("e9");
    zero.minValue = 0.0;
    ControlNode negativeZero = node("e9");
    negativeZero.minValue = -0.0;
    EXPECT_EQ(zero, negativeZero); // numeric comparison
}

// withChildren returns a copy in which only children changes. Putting the old children back into
// the copy must give a node equal to the original.
TEST(ControlNode, WithChildrenKeepsEveryOtherFieldHiddenIncluded) {
    ControlNode table = node("e1", {node("e2")});
    table.type = "table";
    table.label = "Files";
    table.rowCount = 3;
    table.hidden = HiddenCount::known(2);
    const ControlNode expanded = table.withChildren({node("e2"), node("e3"), node("e4")});
    EXPECT_EQ(expanded.children.size(), 3u);
    EXPECT_EQ(expanded.hidden, HiddenCount::known(2));
    ControlNode back = expanded;
    back.children = table.children;
    EXPECT_EQ(back, table);
}

TEST(ControlNode, CopiesAndRewrapsKeepEveryField) {
    const ControlNode full{.ref = "e7",
                           .type = "slider",
                           .role = "slider",
                           .label = "Volume",
                           .identifier = "volume",
                           .textValue = "loud",
                           .numericValue = 0.5,
                           .minValue = 0.0,
                           .maxValue = 1.0,
                           .valueDescription = "50%",
                           .url = "file:///volume",
                           .placeholder = "none",
                           .states = {"enabled"},
                           .actions = {"increment"},
                           .disclosureLevel = 2,
                           .rowCount = 3,
                           .columnCount = 4,
                           .columnTitles = std::vector<std::string>{"Level"},
                           .hidden = HiddenCount::known(5),
                           .children = {node("e8")}};
    // Every field is set here, so a field dropped by withChildren, by copying or by
    // replacingSubtree would break equality. The ref "e9" does not occur in parent, so
    // replacingSubtree must return the child unchanged.
    EXPECT_EQ(full.withChildren({node("e8")}), full);
    const ControlNode parent = node("e1", {full});
    const ControlNode copy = parent;
    EXPECT_EQ(copy.children[0], full);
    EXPECT_EQ(ControlTree::replacingSubtree("e9", parent, node("e9")).children[0], full);
}

// find searches depth-first from the root and returns a pointer into the tree it was given, as the
// address checks show. The match is case-sensitive, and a miss returns nullptr.
TEST(ControlTree, FindReturnsTheFirstInPreOrder) {
    const ControlNode tree = treeWithRepeatedRef();
    const ControlNode* hit = ControlTree::find("e2", tree);
    ASSERT_NE(hit, nullptr);
    EXPECT_FALSE(hit->label.has_value()); // the one under e1, not the one under e4
    EXPECT_EQ(hit->children.size(), 1u);
    EXPECT_EQ(ControlTree::find("e1", tree), &tree);
    EXPECT_EQ(ControlTree::find("e5", tree), &tree.children[2]);
    EXPECT_EQ(ControlTree::find("e6", tree), nullptr);
    EXPECT_EQ(ControlTree::find("E1", tree), nullptr);
}

// Every node with the ref is swapped, together with its whole subtree, so e3 disappears. A match
// at the root returns the replacement itself, and a ref that is absent leaves the tree equal to
// the input.
TEST(ControlTree, ReplacingSubtreeReplacesEveryOccurrence) {
    const ControlNode tree = treeWithRepeatedRef();
    const ControlNode replacement = node("e2", {node("e7")});

    const ControlNode replaced = ControlTree::replacingSubtree("e2", tree, replacement);
    EXPECT_EQ(replaced, node("e1", {replacement, node("e4", {replacement}), node("e5")}));

    EXPECT_EQ(ControlTree::replacingSubtree("e1", tree, replacement), replacement);
    EXPECT_EQ(ControlTree::replacingSubtree("e99", tree, replacement), tree);
}

TEST(ControlTree, NodeCountIncludesTheRootAndRepeatedReferences) {
    EXPECT_EQ(ControlTree::nodeCount(node("e1")), 1u);
    // The count is e1, e2, e3, e4, the second e2 and e5, which makes 6.
    EXPECT_EQ(ControlTree::nodeCount(treeWithRepeatedRef()), 6u);
}

// The root gets no entry, so a single node gives an empty map. The first e2 records e1 as its
// parent, and the later e2 overwrites that with e4.
TEST(ControlTree, ParentLinksLastWriteWins) {
    EXPECT_TRUE(ControlTree::parentLinks(node("e1")).empty());
    const auto links = ControlTree::parentLinks(treeWithRepeatedRef());
    const std::unordered_map<std::string, std::string> expected = {
        {"e2", "e4"}, // e2 first under e1, then again under e4
        {"e3", "e2"},
        {"e4", "e1"},
        {"e5", "e1"},
    };
    EXPECT_EQ(links, expected);
}
