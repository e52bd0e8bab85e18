/*
 * Checks that storing, updating, expanding and diffing a control tree works for very deep chains
 * without using one stack frame per level, and that memory grows only linearly with depth. Every
 * test does its tree work inside runOnSmallStack, so per-level recursion anywhere in the registry
 * or the control session would overflow and crash the test program. The first test stores a
 * 100,000-level chain and replaces its bottom node. The second expands a hidden bottom node. The
 * third measures heap growth across two change reports of a 20,000-level simulated app.
 */
#include "AXKit/ControlSession.h"
#include "AXKit/ElementRegistry.h"
#include "KestrioMCPCore/Control/ControlTree.h"

#include "Support/RegistryFixture.h"
#include "Support/SmallStack.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

using namespace kestrio;

namespace {

// As deep as an app may nest its elements; each test runs on a small stack, where one frame per
// level would crash the test program.
constexpr std::size_t depth = 100'000;

// Groups "g0" holding "g1" ... holding `bottom`.
ControlNode chainDownTo(ControlNode bottom) {
    ControlNode node = std::move(bottom);
    // The post-decrement starts the first pass at level depth-2 (99,998) and ends the last at 0.
    // That wraps depth-1 groups, g99998 outward to g0, around `bottom`, so the chain holds exactly
    // `depth` nodes with g0 at the root.
    for (std::size_t level = depth - 1; level-- > 0;) {
        ControlNode parent{.ref = "g" + std::to_string(level), .type = "group"};
        // The child is moved into its parent before `node` is reassigned, so every pass wraps the
        // whole chain built so far.
        parent.children.push_back(std::move(node));
        node = std::move(parent);
    }
    return node;
}

// RegistryFixture supplies the `sim`, `registry` and `ref` helpers used below.
class DeepTreeTest : public ::testing::Test, protected TestSupport::RegistryFixture {};

TEST_F(DeepTreeTest, TheRegistryStoresUpdatesAndReadsBackATreeOfAnyDepth) {
    Platform::SimulatedNodeBuilder window = sim.window("Main");
    const std::string windowRef = ref(window.id());
    const std::string okRef = ref(sim.button(window, "OK").id());
    TestSupport::runOnSmallStack([&] {
        registry->storeControlTree(chainDownTo(ControlNode{.ref = windowRef, .type = "window"}), sim.pid());
        // The group directly above the window is the last one made, g(depth-2), as traced in
        // chainDownTo.
        EXPECT_EQ(registry->parentRef(windowRef), "g" + std::to_string(depth - 2));

        // Replacing the bottom node, as after every action, rewrites the tree and its links.
        registry->updateControlTree(windowRef,
                                    ControlNode{.ref = windowRef,
                                                .type = "window",
                                                .children = {ControlNode{.ref = okRef, .type = "button"}}});
        EXPECT_EQ(registry->parentRef(okRef), windowRef);
        const std::optional<ControlNode> bottom = registry->controlNode(windowRef);
        ASSERT_TRUE(bottom);
        EXPECT_EQ(bottom->children.size(), 1u);
        // After the update the tree holds 99,999 groups, the window and OK, which is 100,001
        // nodes. Every node but the root has one parent link, so there are 100,000 links, which
        // equals `depth`.
        EXPECT_EQ(registry->controlParents().size(), depth);
    });
}

TEST_F(DeepTreeTest, ExpandingAtTheBottomOfATreeOfAnyDepthCopiesTheRestAsItWas) {
    Platform::SimulatedNodeBuilder window = sim.window("Main");
    sim.button(window, "OK");
    const std::string windowRef = ref(window.id());
    TestSupport::runOnSmallStack([&] {
        const ControlNode seen =
            chainDownTo(ControlNode{.ref = windowRef, .type = "window", .hidden = HiddenCount::known(1)});
        const ControlNode expanded =
            ControlSession::incrementalExpand(seen, *registry, Platform::Deadline(sim.clock(), 10));
        // The depth nodes that were seen plus the one revealed button.
        EXPECT_EQ(ControlTree::nodeCount(expanded), depth + 1);
        const ControlNode* bottom = ControlTree::find(windowRef, expanded);
        ASSERT_NE(bottom, nullptr);
        // Once its child is revealed, the window reports nothing hidden.
        EXPECT_EQ(bottom->hidden, HiddenCount::none());
        ASSERT_EQ(bottom->children.size(), 1u);
        EXPECT_EQ(bottom->children[0].label, "OK");
    });
}

TEST_F(DeepTreeTest, SnapshotsAndChangesOfADeepChainHoldMemoryLinearInItsDepth) {
    // Twenty thousand levels: a locator that kept its own copy of every ancestor's role made this 6 GB.
    constexpr std::size_t levels = 20'000;
    // 200 MB, far below the 6 GB a per-ancestor copy would cost at this depth.
    constexpr std::size_t heapLimitBytes = 200'000'000;
    Platform::SimulatedNodeBuilder bottom = sim.window("Main");
    // Starting at 1, this adds levels-1 nested groups below the window, so the chain is 20,000
    // levels deep counting the window.
    for (std::size_t level = 1; level < levels; ++level) {
        bottom = bottom.add("AXGroup");
    }
    const std::string bottomRef = ref(bottom.id());
    TestSupport::runOnSmallStack([&] {
        // Large blocks are mapped apart from the heap's arenas: both count.
        const auto heapBytes = [] {
            const struct mallinfo2 heap = mallinfo2();
            // With glibc, uordblks counts bytes in use in the arenas and hblkhd counts bytes in
            // separately mapped blocks.
            return heap.uordblks + heap.hblkhd;
        };
        const std::size_t before = heapBytes();
        // Twice the chain length, so no depth limit cuts the walk short (the application level
        // sits above the window).
        const auto maxDepth = static_cast<std::int64_t>(2 * levels);
        // The first call only records a baseline, so it reports no differences.
        EXPECT_TRUE(registry->getChanges(sim.pid(), maxDepth).diff.isEmpty());
        bottom.title("Renamed");
        const ElementRegistry::Changes changes = registry->getChanges(sim.pid(), maxDepth);
        // Measured after both reports, so it includes the stored baseline and the second snapshot.
        const std::size_t held = heapBytes() - before;

        EXPECT_FALSE(changes.partial);
        EXPECT_TRUE(changes.diff.added.empty());
        EXPECT_TRUE(changes.diff.removed.empty());
        ASSERT_EQ(changes.diff.changed.size(), 1u);
        EXPECT_EQ(changes.diff.changed[0].ref, bottomRef);
        EXPECT_LT(held, heapLimitBytes);
    });
}

} // namespace
