/*
 * Tests for ElementOutline::render. Each node's summary line is indented two spaces per level of
 * depth, and lines are joined with line feeds, with none at the end. The all filter prints every
 * element. The interactable filter collapses a container whose whole subtree has nothing to act on
 * or read into one line, ending in "×N children…", where N counts its direct children.
 */
#include "KestrioMCPCore/Snapshot/ElementOutline.h"

#include "Support/ElementNodeBuilder.h"

#include <gtest/gtest.h>

using namespace kestrio;
using TestSupport::Element;
using TestSupport::rect;

namespace {

// A window with a toolbar of decorations (nothing to act on), a split group whose one button sits two
// levels down, an empty image and a text field.
ElementNode windowFixture() {
    // Under the interactable filter, the toolbar "e2" folds because its images and group hold
    // nothing. The split group "e6" stays open because of the button "e8" two levels down. The
    // splitter "e9" folds, and the text field "e12" counts through its value and settable flag.
    return Element{.ref = "e1",
                   .role = "AXWindow",
                   .title = "Main",
                   .children = {
                       Element{.ref = "e2",
                               .role = "AXToolbar",
                               .frame = rect(0, 0, 400, 30),
                               .children = {Element{.ref = "e3", .role = "AXImage"},
                                            Element{.ref = "e4",
                                                    .role = "AXGroup",
                                                    .children = {Element{.ref = "e5", .role = "AXImage"}}}}},
                       Element{.ref = "e6",
                               .role = "AXSplitGroup",
                               .children = {Element{.ref = "e7",
                                                    .role = "AXGroup",
                                                    .children = {Element{.ref = "e8",
                                                                         .role = "AXButton",
                                                                         .title = "Go",
                                                                         .actions = {"AXPress"}}}},
                                            Element{.ref = "e9",
                                                    .role = "AXGroup",
                                                    .subrole = "AXSplitter",
                                                    .children = {Element{.ref = "e10", .role = "AXImage"}}},
                                            Element{.ref = "e11", .role = "AXImage"}}},
                       Element{.ref = "e12", .role = "AXTextField", .value = "hi", .settable = true},
                   }};
}

} // namespace

// Only containers fold: the bare leaf "e11" is still printed. The toolbar shows ×2 for its two
// direct children, not the three elements below it.
TEST(ElementOutline, InteractableFilterFoldsContainersWithNothingToActOnOrRead) {
    EXPECT_EQ(ElementOutline::render(windowFixture(), ElementOutline::Filter::interactable),
              "e1 AXWindow \"Main\"\n"
              "  e2 AXToolbar [400\u00D730] \u00D72 children\u2026\n"
              "  e6 AXSplitGroup\n"
              "    e7 AXGroup\n"
              "      e8 AXButton \"Go\" (AXPress)\n"
              "    e9 AXGroup AXSplitter \u00D71 children\u2026\n"
              "    e11 AXImage\n"
              "  e12 AXTextField (settable) value:\"hi\"");
}

// Nothing is folded, and "e3", "e5" and "e10" appear at their depth.
TEST(ElementOutline, AllFilterShowsEveryElement) {
    EXPECT_EQ(ElementOutline::render(windowFixture(), ElementOutline::Filter::all),
              "e1 AXWindow \"Main\"\n"
              "  e2 AXToolbar [400\u00D730]\n"
              "    e3 AXImage\n"
              "    e4 AXGroup\n"
              "      e5 AXImage\n"
              "  e6 AXSplitGroup\n"
              "    e7 AXGroup\n"
              "      e8 AXButton \"Go\" (AXPress)\n"
              "    e9 AXGroup AXSplitter\n"
              "      e10 AXImage\n"
              "    e11 AXImage\n"
              "  e12 AXTextField (settable) value:\"hi\"");
}

TEST(ElementOutline, EdgeCases) {
    using ElementOutline::Filter;
    // A root with nothing interactable anywhere is one folded line.
    const ElementNode emptyRoot =
        Element{.ref = "e1",
                .role = "AXApplication",
                .children = {Element{.ref = "e2"}, Element{.ref = "e3"}, Element{.ref = "e4"}}};
    // The root folds like any other container, so the whole outline is one line.
    EXPECT_EQ(ElementOutline::render(emptyRoot, Filter::interactable),
              "e1 AXApplication \u00D73 children\u2026");

    // A lone node: its summary line, no trailing line feed, whatever the filter.
    const ElementNode leaf = Element{.ref = "e1", .role = "AXGroup"};
    EXPECT_EQ(ElementOutline::render(leaf, Filter::interactable), "e1 AXGroup");
    EXPECT_EQ(ElementOutline::render(leaf, Filter::all), "e1 AXGroup");

    // An interactable container is never folded, even with nothing below it.
    const ElementNode pressable =
        Element{.ref = "e1", .role = "AXGroup", .actions = {"AXPress"}, .children = {Element{.ref = "e2"}}};
    // The interactable filter keeps this container open, and its plain child is printed in full.
    EXPECT_EQ(ElementOutline::render(pressable, Filter::interactable), "e1 AXGroup (AXPress)\n  e2 AXGroup");

    // A reference met twice keeps "something below" if either occurrence has it: both are unfolded.
    const ElementNode twice =
        Element{.ref = "e1",
                .children = {Element{.ref = "e5", .children = {Element{.ref = "e6", .title = "x"}}},
                             Element{.ref = "e5", .children = {Element{.ref = "e7"}}}}};
    // The folding decision is kept per reference, so the second "e5", whose only child "e7" is
    // bare, is unfolded too, taking the first occurrence's interactable "e6".
    EXPECT_EQ(ElementOutline::render(twice, Filter::interactable),
              "e1 AXGroup\n  e5 AXGroup\n    e6 AXGroup \"x\"\n  e5 AXGroup\n    e7 AXGroup");
}
