#include "KestrioMCPCore/Snapshot/Diff.h"
#include "KestrioMCPCore/Snapshot/ElementNode.h"
#include "KestrioMCPCore/Snapshot/ElementOutline.h"
#include "KestrioMCPCore/Snapshot/LocatorCapture.h"

#include "Support/SmallStack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace kestrio;

namespace {

// As deep as an app may nest its elements; each test runs on a small stack, where one frame per
// level would crash the test program.
constexpr std::size_t elementDepth = 100'000;

std::string elementRefAt(std::size_t level) {
    return "e" + std::to_string(level);
}

// "e0" holds "e1" holds ..., groups all the way down to a bottom element with the given title; built
// from the bottom up.
ElementNode elementChain(std::size_t levels, std::optional<std::string> bottomTitle = std::nullopt) {
    ElementNode node(elementRefAt(levels - 1), "AXGroup", {}, {}, std::move(bottomTitle), {}, {}, {}, false,
                     {});
    for (std::size_t level = levels - 1; level-- > 0;) {
        std::vector<ElementNode> children;
        children.push_back(std::move(node));
        node =
            ElementNode(elementRefAt(level), "AXGroup", {}, {}, {}, {}, {}, {}, false, std::move(children));
    }
    return node;
}

TEST(DeepElementTree, ComparesDiffsAndFreesAChainOfAnyDepth) {
    TestSupport::runOnSmallStack([] {
        const ElementNode first = elementChain(elementDepth, "bottom");
        const ElementNode copy = first;
        EXPECT_EQ(copy, first);
        // Built apart, so every level is compared field by field.
        EXPECT_EQ(elementChain(elementDepth, "bottom"), first);
        const ElementNode renamed = elementChain(elementDepth, "renamed");
        EXPECT_NE(renamed, first);

        const ElementDiff diff = Diff::compute(first, renamed);
        EXPECT_TRUE(diff.added.empty());
        EXPECT_TRUE(diff.removed.empty());
        ASSERT_EQ(diff.changed.size(), 1u);
        EXPECT_EQ(diff.changed[0].ref, elementRefAt(elementDepth - 1));
        EXPECT_EQ(Diff::flatten(first).size(), elementDepth);
    });
}

TEST(DeepElementTree, OutlinesAndCapturesLocatorsOfAChainOfAnyDepth) {
    TestSupport::runOnSmallStack([] {
        // Nothing to act on or read anywhere: every level is looked at, and the root folds it all.
        const ElementNode plain = elementChain(elementDepth);
        EXPECT_EQ(ElementOutline::render(plain, ElementOutline::Filter::interactable),
                  "e0 AXGroup \u00D71 children\u2026");

        // Every level's locator, each with all its ancestors' roles: shared, or this would take
        // hundreds of gigabytes.
        const auto locators = LocatorCapture::all(plain);
        ASSERT_EQ(locators.size(), elementDepth);
        const Locator& bottom = locators.at(elementRefAt(elementDepth - 1));
        EXPECT_EQ(bottom.parentRoles.size(), elementDepth - 1);
        EXPECT_EQ(bottom.siblingIndex, 0);
        EXPECT_EQ(locators.at(elementRefAt(elementDepth / 2)).parentRoles.size(), elementDepth / 2);
        // Captured apart, so the two lists share nothing and are compared role by role.
        EXPECT_EQ(LocatorCapture::all(elementChain(elementDepth)).at(elementRefAt(elementDepth - 1)), bottom);
    });
}

TEST(DeepElementTree, OutlinesEveryLevelOfAChainDeeperThanAStackOfFramesHolds) {
    // Every line is indented by its depth, so the whole text grows with the square of the depth: a
    // few thousand levels show the walk, a hundred thousand would be gigabytes of text.
    constexpr std::size_t outlined = 5'000;
    TestSupport::runOnSmallStack([] {
        const std::string text =
            ElementOutline::render(elementChain(outlined, "bottom"), ElementOutline::Filter::all);
        const std::string lastLine =
            std::string(2 * (outlined - 1), ' ') + elementRefAt(outlined - 1) + " AXGroup \"bottom\"";
        EXPECT_TRUE(text.ends_with("\n" + lastLine));
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<std::ptrdiff_t>(outlined - 1));
    });
}

} // namespace
