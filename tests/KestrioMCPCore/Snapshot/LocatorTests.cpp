/*
 * Checks how snapshot elements become locators and how a remembered locator is found again in a
 * fresh tree. LocatorCapture::all walks an ElementNode tree and maps each ref to a Locator holding
 * role, identifier, title, sibling index and ancestor roles listed nearest first.
 * LocatorMatcher::resolve takes one such Locator and a new tree and returns a LocatorMatch that is
 * resolved to one ref, ambiguous over refs sorted as text, or gone. The expectations pin down the
 * matcher's stage order: identifier first, then an exact match on place and title, then title
 * alone.
 */
#include "KestrioMCPCore/Snapshot/LocatorCapture.h"
#include "KestrioMCPCore/Snapshot/LocatorMatcher.h"

#include "Support/ElementNodeBuilder.h"

#include <gtest/gtest.h>

using namespace kestrio;
using TestSupport::Element;

namespace {

using Strings = std::vector<std::string>;

Locator locator(std::string role, std::optional<std::string> identifier, std::optional<std::string> title,
                std::int64_t siblingIndex, AncestorRoles parentRoles) {
    return Locator{std::move(role), std::move(identifier), std::move(title), siblingIndex,
                   std::move(parentRoles)};
}

} // namespace

namespace kestrio {
// gtest finds these PrintTo overloads by argument-dependent lookup in kestrio and uses them to
// show a Locator or LocatorMatch when an expectation fails, instead of raw bytes.
void PrintTo(const Locator& locator, std::ostream* out) {
    *out << locator.role << " id:" << locator.identifier.value_or("(none)")
         << " title:" << locator.title.value_or("(none)") << " #" << locator.siblingIndex << " in";
    for (const std::string& role : locator.parentRoles) {
        *out << " " << role;
    }
}

void PrintTo(const LocatorMatch& match, std::ostream* out) {
    // Indexed by the numeric value of the kind, so this array relies on the kinds being numbered
    // 0, 1, 2 in exactly this order.
    static const char* const kinds[] = {"resolved", "ambiguous", "gone"};
    *out << kinds[static_cast<int>(match.kind())] << "(" << match.ref();
    for (const std::string& ref : match.candidates()) {
        *out << ref << " ";
    }
    *out << ")";
}
} // namespace kestrio

// The sibling index counts earlier siblings of the same role under the same parent, from 0. For
// example, e4 is the second AXButton under the window, so its index is 1 even though the text e3
// sits between the two buttons.
TEST(LocatorCapture, CountsSiblingsPerRoleAndListsAncestorsNearestFirst) {
    const ElementNode tree =
        Element{.ref = "e1",
                .role = "AXWindow",
                .title = "Main",
                .children = {Element{.ref = "e2", .role = "AXButton", .identifier = "ok", .title = "OK"},
                             Element{.ref = "e3", .role = "AXStaticText"},
                             Element{.ref = "e4",
                                     .role = "AXButton",
                                     .children = {Element{.ref = "e5", .role = "AXButton"},
                                                  Element{.ref = "e6", .role = "AXStaticText"}}},
                             Element{.ref = "e7", .role = "AXStaticText", .title = ""}}};
    const auto all = LocatorCapture::all(tree);
    ASSERT_EQ(all.size(), 7u);
    // The root has no ancestors, so its list is empty.
    EXPECT_EQ(all.at("e1"), locator("AXWindow", std::nullopt, "Main", 0, {}));
    EXPECT_EQ(all.at("e2"), locator("AXButton", "ok", "OK", 0, {"AXWindow"}));
    EXPECT_EQ(all.at("e3"), locator("AXStaticText", std::nullopt, std::nullopt, 0, {"AXWindow"}));
    EXPECT_EQ(all.at("e4"), locator("AXButton", std::nullopt, std::nullopt, 1, {"AXWindow"}));
    // Counts are per parent: cousins do not affect each other.
    EXPECT_EQ(all.at("e5"), locator("AXButton", std::nullopt, std::nullopt, 0, {"AXButton", "AXWindow"}));
    EXPECT_EQ(all.at("e6"), locator("AXStaticText", std::nullopt, std::nullopt, 0, {"AXButton", "AXWindow"}));
    // e7 was given an empty title and keeps it as "", which is distinct from the absent titles of
    // e3 and e6; the matcher later treats the two differently.
    EXPECT_EQ(all.at("e7"), locator("AXStaticText", std::nullopt, "", 1, {"AXWindow"}));
}

// Both children carry the ref e2, and the map holds the second one: title b, index 1 because it is
// the second child of its role. Elements built without a role come out as AXGroup, so both the
// role and the ancestor read AXGroup.
TEST(LocatorCapture, AReferenceMetTwiceKeepsTheLastOccurrence) {
    const ElementNode tree = Element{
        .ref = "e1", .children = {Element{.ref = "e2", .title = "a"}, Element{.ref = "e2", .title = "b"}}};
    EXPECT_EQ(LocatorCapture::all(tree).at("e2"), locator("AXGroup", std::nullopt, "b", 1, {"AXGroup"}));
}

TEST(AncestorRoles, ReadNearestFirstAndCompareByTheirRoles) {
    const AncestorRoles table{"AXTable", "AXWindow"};
    // The two-argument constructor puts a role in front of an existing list, so row reads AXRow,
    // AXTable, AXWindow while the const table is left with two roles.
    const AncestorRoles row("AXRow", table);
    EXPECT_EQ(row.size(), 3u);
    EXPECT_EQ(Strings(row.begin(), row.end()), (Strings{"AXRow", "AXTable", "AXWindow"}));
    EXPECT_TRUE(AncestorRoles().empty());
    EXPECT_EQ(AncestorRoles().begin(), AncestorRoles().end());

    struct Case {
        const char* name;
        AncestorRoles a;
        AncestorRoles b;
        bool equal;
    };
    // Equality compares the role sequences one by one. How a list was built, or whether two lists
    // share a tail, does not matter, but order, length and each role do, including an empty
    // string.
    const Case cases[] = {
        {"built apart from the same roles", row, AncestorRoles{"AXRow", "AXTable", "AXWindow"}, true},
        {"a shared tail", AncestorRoles("AXCell", row), AncestorRoles("AXCell", row), true},
        {"another nearest role over a shared tail", AncestorRoles("AXCell", row),
         AncestorRoles("AXText", row), false},
        {"another furthest role", row, AncestorRoles{"AXRow", "AXTable", "AXSheet"}, false},
        {"the same roles in another order", table, AncestorRoles{"AXWindow", "AXTable"}, false},
        {"one the tail of the other", row, table, false},
        {"one longer by a role at the far end", table, AncestorRoles{"AXTable", "AXWindow", "AXApplication"},
         false},
        {"both empty", AncestorRoles(), AncestorRoles{}, true},
        {"empty and one role", AncestorRoles(), AncestorRoles{"AXWindow"}, false},
        {"an empty role counts", AncestorRoles{""}, AncestorRoles(), false},
    };
    // Each case is checked both ways round, so equality must be symmetric.
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.name;
        EXPECT_EQ(c.b == c.a, c.equal) << c.name;
    }
}

// The matcher tries stages in order and stops at the first one that finds any element: one fit
// gives resolved, several give ambiguous. First, a non-empty identifier is looked up among
// elements of the same role anywhere in the tree. Next, the strict stage needs role, title (with
// absent and empty counted apart), sibling index and ancestor roles all equal; the identifier is
// not compared there. Last, a present title is looked up among elements of the same role anywhere.
// If nothing fits, the result is gone.
TEST(LocatorMatcher, ResolvesInStagesAndTheFirstStageWithAFitDecides) {
    // The new snapshot: two toolbars of buttons, a field and a sheet.
    const ElementNode fresh = Element{
        .ref = "e1",
        .role = "AXWindow",
        .children = {
            Element{
                .ref = "e20",
                .role = "AXToolbar",
                .children = {Element{.ref = "e21", .role = "AXButton", .identifier = "save", .title = "Save"},
                             Element{.ref = "e22", .role = "AXButton", .title = "Open"},
                             Element{.ref = "e23", .role = "AXButton", .title = ""}}},
            Element{
                .ref = "e30",
                .role = "AXToolbar",
                .children = {Element{.ref = "e31", .role = "AXButton", .identifier = "dup", .title = "Left"},
                             Element{.ref = "e10", .role = "AXButton", .identifier = "dup"},
                             Element{.ref = "e9", .role = "AXButton", .identifier = "dup", .title = "Open"},
                             Element{.ref = "e33", .role = "AXButton", .title = ""}}},
            Element{.ref = "e40", .role = "AXTextField", .identifier = "name"},
            Element{.ref = "e50",
                    .role = "AXSheet",
                    .children = {Element{.ref = "e51", .role = "AXButton", .title = "Close"}}},
        }};
    // The ancestors of the buttons in either toolbar, e20 or e30, nearest first.
    const AncestorRoles inToolbar{"AXToolbar", "AXWindow"};
    struct Case {
        const char* name;
        Locator remembered;
        LocatorMatch expected;
    };
    // Traced examples. For Open at index 2, the strict stage finds only e9, because e22 sits at
    // index 1. At index 5 nothing sits there, so the title stage returns e22 and e9, ordered as
    // text with "e22" before "e9". By the same text order, the identifier dup shared by e31, e10
    // and e9 sorts to e10, e31, e9.
    const Case cases[] = {
        {"identifier wins whatever else changed", locator("AXButton", "save", "Old", 7, {"AXSheet"}),
         LocatorMatch::resolved("e21")},
        {"identifier shared: ambiguous, sorted as text", locator("AXButton", "dup", "Left", 0, inToolbar),
         LocatorMatch::ambiguous({"e10", "e31", "e9"})},
        {"empty identifier skips that stage", locator("AXButton", "", "Close", 0, {"AXSheet", "AXWindow"}),
         LocatorMatch::resolved("e51")},
        {"unknown identifier falls through to the strict stage",
         locator("AXButton", "gone", "Open", 1, inToolbar), LocatorMatch::resolved("e22")},
        {"identifier of another role: no element of the role",
         locator("AXCheckBox", "name", "x", 0, {"AXWindow"}), LocatorMatch::gone()},
        {"moved to another parent: found by its unique title",
         locator("AXButton", std::nullopt, "Close", 4, {"AXGroup"}), LocatorMatch::resolved("e51")},
        {"title shared: strict stage picks by position",
         locator("AXButton", std::nullopt, "Open", 2, inToolbar), LocatorMatch::resolved("e9")},
        {"title shared, position gone: ambiguous", locator("AXButton", std::nullopt, "Open", 5, inToolbar),
         LocatorMatch::ambiguous({"e22", "e9"})},
        {"no title and nothing strict: gone", locator("AXButton", std::nullopt, std::nullopt, 9, inToolbar),
         LocatorMatch::gone()},
        {"no title: strict stage matches absent titles only",
         locator("AXButton", std::nullopt, std::nullopt, 1, inToolbar), LocatorMatch::resolved("e10")},
        {"empty title: strict fails, title stage takes every empty title",
         locator("AXButton", std::nullopt, "", 8, inToolbar), LocatorMatch::ambiguous({"e23", "e33"})},
        {"title unknown: gone", locator("AXButton", std::nullopt, "Nope", 0, inToolbar),
         LocatorMatch::gone()},
        {"a container found by its position",
         locator("AXToolbar", std::nullopt, std::nullopt, 0, {"AXWindow"}), LocatorMatch::resolved("e20")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LocatorMatcher::resolve(c.remembered, fresh), c.expected) << c.name;
    }
}

// The role-less root is captured as AXGroup, so cells in either list get the same ancestors and
// indexes. The strict stage therefore fits twice and, being the first stage with a fit, returns
// ambiguous rather than falling through to the title stage.
TEST(LocatorMatcher, TwoElementsInTheSamePlaceOfTwoListsAreAmbiguous) {
    const ElementNode fresh =
        Element{.ref = "e1",
                .children = {Element{.ref = "e2",
                                     .role = "AXList",
                                     .children = {Element{.ref = "e4", .role = "AXCell", .title = "Row"},
                                                  Element{.ref = "e6", .role = "AXCell"}}},
                             Element{.ref = "e3",
                                     .role = "AXList",
                                     .children = {Element{.ref = "e5", .role = "AXCell", .title = "Row"},
                                                  Element{.ref = "e7", .role = "AXCell"}}}}};
    // Row at index 0 fits both e4 and e5; with no title, index 1 fits both e6 and e7.
    EXPECT_EQ(
        LocatorMatcher::resolve(locator("AXCell", std::nullopt, "Row", 0, {"AXList", "AXGroup"}), fresh),
        LocatorMatch::ambiguous({"e4", "e5"}));
    EXPECT_EQ(LocatorMatcher::resolve(locator("AXCell", std::nullopt, std::nullopt, 1, {"AXList", "AXGroup"}),
                                      fresh),
              LocatorMatch::ambiguous({"e6", "e7"}));
}

// Each kind carries only its own payload: a resolved match has no candidates and an ambiguous one
// has an empty ref. Equality looks at the kind and at candidate order, so a one-candidate
// ambiguity differs from a resolution, and reordered candidates differ too.
TEST(LocatorMatch, CasesCarryTheirPayloads) {
    EXPECT_EQ(LocatorMatch::resolved("e3").ref(), "e3");
    EXPECT_TRUE(LocatorMatch::resolved("e3").candidates().empty());
    EXPECT_EQ(LocatorMatch::ambiguous({"e1", "e2"}).candidates(), (Strings{"e1", "e2"}));
    EXPECT_EQ(LocatorMatch::ambiguous({"e1", "e2"}).ref(), "");
    EXPECT_TRUE(LocatorMatch::gone().isGone());
    EXPECT_NE(LocatorMatch::resolved("e1"), LocatorMatch::ambiguous({"e1"}));
    EXPECT_NE(LocatorMatch::ambiguous({"e1", "e2"}), LocatorMatch::ambiguous({"e2", "e1"}));
}
