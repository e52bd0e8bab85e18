/*
 * Runs ControlNode copying, comparison, assignment and destruction, along with the ControlTree
 * helpers, on a single chain 100,000 levels deep. Every test body runs inside
 * TestSupport::runOnSmallStack, so an operation that needs one stack frame per level would crash
 * the program instead of passing.
 */
#include "KestrioMCPCore/Control/ControlTree.h"

#include "Support/SmallStack.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

using namespace kestrio;

namespace {

// As deep as an app may nest its elements; each test runs on a small stack, where one frame per
// level would crash the test program.
constexpr std::size_t depth = 100'000;

std::string refAt(std::size_t level) {
    return "e" + std::to_string(level);
}

// "e0" holds "e1" holds ... "e99999", built from the bottom up.
ControlNode chain() {
    ControlNode node{.ref = refAt(depth - 1), .type = "button", .label = "bottom"};
    // The loop starts with level at depth - 1 and the test decrements it first, so the body runs
    // for depth - 2 down to 0. Each pass moves the chain built so far in as the only child of a
    // new group.
    for (std::size_t level = depth - 1; level-- > 0;) {
        ControlNode parent{.ref = refAt(level), .type = "group"};
        parent.children.push_back(std::move(node));
        node = std::move(parent);
    }
    return node;
}

// Walks down the first children in a loop instead of recursing and returns a reference into the
// tree, so the caller can edit the deepest node in place.
ControlNode& bottomOf(ControlNode& root) {
    ControlNode* node = &root;
    while (!node->children.empty()) {
        node = &node->children.front();
    }
    return *node;
}

TEST(DeepControlTree, CopiesComparesAndFreesAChainOfAnyDepth) {
    TestSupport::runOnSmallStack([] {
        const ControlNode original = chain();
        ControlNode copy = original;
        EXPECT_EQ(copy, original);
        EXPECT_EQ(ControlTree::nodeCount(copy), depth);

        bottomOf(copy).label = "changed";
        EXPECT_NE(copy, original);
        // Assigning over a deep tree has to free the old chain as well, and that too happens on
        // the small stack.
        copy = original;
        EXPECT_EQ(copy, original);

        // The result keeps original's root fields and holds the entire copy as its only child,
        // which gives depth + 1 nodes.
        const ControlNode rewrapped = original.withChildren({copy});
        EXPECT_EQ(ControlTree::nodeCount(rewrapped), depth + 1);
    });
}

TEST(DeepControlTree, FindsLinksAndReplacesAtTheBottomOfAChain) {
    TestSupport::runOnSmallStack([] {
        const ControlNode tree = chain();
        const ControlNode* bottom = ControlTree::find(refAt(depth - 1), tree);
        ASSERT_NE(bottom, nullptr);
        EXPECT_EQ(bottom->label, "bottom");

        const auto links = ControlTree::parentLinks(tree);
        // There is one link for every node except the root.
        EXPECT_EQ(links.size(), depth - 1);
        EXPECT_EQ(links.at(refAt(depth - 1)), refAt(depth - 2));

        const ControlNode replaced = ControlTree::replacingSubtree(
            refAt(depth - 2), tree, ControlNode{.ref = refAt(depth - 2), .type = "group", .label = "new"});
        // Replacing the next-to-last node with a childless node drops the bottom node, which
        // leaves depth - 1 nodes.
        EXPECT_EQ(ControlTree::nodeCount(replaced), depth - 1);
        EXPECT_EQ(ControlTree::find(refAt(depth - 2), replaced)->label, "new");
        EXPECT_EQ(ControlTree::find(refAt(depth - 1), replaced), nullptr);
    });
}

} // namespace
