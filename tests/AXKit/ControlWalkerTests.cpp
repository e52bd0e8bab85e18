/*
 * Tests ControlWalker::build, which turns an element of a simulated app into a tree of ControlNode
 * values, and ControlSession::incrementalExpand, which walks again only the nodes a walk left with
 * hidden content. Each test shapes the app through node builders, sets errors or per-node latency
 * on the simulated accessibility layer, and walks under a deadline taken from the fixture's clock.
 * It then checks the tree, each node's HiddenCount and the recorded accessibility calls. Refs in
 * the tree come from the fixture's registry, so refOf can predict them. The call-log helpers
 * replay fixture.ax().calls() in order to recover the timeout in force at each read.
 */
#include "AXKit/ControlSession.h"
#include "AXKit/ControlWalker.h"
#include "AXKit/ElementRegistry.h"

#include "Support/RegistryFixture.h"
#include "Support/SimulatedAppBuilder.h"
#include "Support/TestPlatform.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

using namespace kestrio;
using Platform::AXError;
using Platform::AXValue;
using Platform::SimulatedAccessibility;
using Platform::SimulatedNodeBuilder;
using Platform::SimulatedNodeId;
using Call = SimulatedAccessibility::Call;

namespace {

// Each test gets a fresh simulated app with one window titled "Main". The members are built in
// declaration order, so the fixture exists before the registry and the window builder use it.
class ControlWalkerTest : public ::testing::Test {
public:
    // Far enough that no walk here reaches it.
    Platform::Deadline later() const { return fixture.in(1000); }

    // Passes the fixture's pid and the shared registry, so refs in the result match those refOf
    // returns. A nullopt windowFilter means the app's children are not filtered.
    ControlNode walk(const AXElement& root, const Platform::Deadline& deadline,
                     std::optional<std::string> windowFilter = std::nullopt) {
        return ControlWalker::build(root, registry, fixture.pid(), deadline, windowFilter);
    }
    // Resolves the simulated id to its element through the fixture, then walks as above.
    ControlNode walk(SimulatedNodeId root, const Platform::Deadline& deadline) {
        return walk(fixture.element(root), deadline);
    }

    // Asks the same registry the walk used, so the string equals the ref the walk gave that node.
    // In ReferencesAreTheRegistrysAndSurviveAWalkAgain the app is "e1" and the window "e2".
    std::string refOf(SimulatedNodeId id) { return registry.handle(fixture.element(id), fixture.pid()); }

    // Rows that both tables and lists hold, `count` of them.
    std::vector<SimulatedNodeId> rows(SimulatedNodeBuilder parent, int count,
                                      const char* role = "AXRow") const {
        // Ids are pushed in creation order, so index i is the i-th child added here; the tests
        // slice this vector to choose visible and selected rows.
        std::vector<SimulatedNodeId> made;
        for (int index = 0; index < count; ++index) {
            made.push_back(parent.add(role).id());
        }
        return made;
    }

    // The timeout in force on the handle used for each single read of `attribute` on `node`.
    std::vector<float> timeoutsAtReads(SimulatedNodeId node, std::string_view attribute) const {
        // Maps each handle to its most recent timeout. A handle with no setTimeout yet reads as
        // 0.0f through operator[].
        std::map<std::uint64_t, float> current;
        std::vector<float> seen;
        for (const auto& call : fixture.ax().calls()) {
            if (call.call == Call::setTimeout) {
                current[call.handle] = call.timeout;
            } else if (call.call == Call::copyAttribute && call.node == node &&
                       call.names.at(0) == attribute) {
                // Records the timeout at the moment of this read, not the handle's final value.
                seen.push_back(current[call.handle]);
            }
        }
        return seen;
    }

    // Every handle whose timeout was changed was left at the default.
    void expectTimeoutsReset() const {
        // Later setTimeout calls overwrite earlier ones, so a handle set to 1.0 and then 0.0 ends
        // at 0.0 and passes.
        std::map<std::uint64_t, std::pair<SimulatedNodeId, float>> last;
        for (const auto& call : fixture.ax().calls()) {
            if (call.call == Call::setTimeout) {
                last[call.handle] = {call.node, call.timeout};
            }
        }
        // Without this check a walk that never set a timeout would pass, because the loop below
        // would check nothing.
        EXPECT_FALSE(last.empty());
        for (const auto& [handle, set] : last) {
            EXPECT_EQ(set.second, 0.0f) << "node " << set.first;
        }
    }

    // Wraps fixture handles as an array of element values, the form in which these tests give
    // AXVisibleRows, AXSelectedRows and the cell lists.
    AXValue elementList(const std::vector<SimulatedNodeId>& ids) const {
        std::vector<AXValue> items;
        for (const SimulatedNodeId id : ids) {
            items.push_back(AXValue::ofElement(fixture.handle(id)));
        }
        return AXValue::ofArray(std::move(items));
    }

    TestSupport::SimulatedAppBuilder fixture;
    ElementRegistry registry{TestSupport::TestPlatform(fixture).services()};
    SimulatedNodeBuilder window = fixture.window("Main");
};

// Looks only at direct children and returns the first match, or nullptr when none has that label.
const ControlNode* childLabelled(const ControlNode& node, std::string_view label) {
    for (const ControlNode& child : node.children) {
        if (child.label == label) {
            return &child;
        }
    }
    return nullptr;
}

// Counts the node and every descendant. For example, a window with two groups, one holding a
// button, gives 4.
std::size_t nodeCount(const ControlNode& node) {
    std::size_t count = 1;
    for (const ControlNode& child : node.children) {
        count += nodeCount(child);
    }
    return count;
}

// --- Deadlines -------------------------------------------------------------------------------------

TEST_F(ControlWalkerTest, PassedDeadlineGivesTheRootAloneWithItsRawChildCount) {
    // The window gets three children: an empty group, a group whose child list fails with
    // cannotComplete, and a button.
    const SimulatedNodeId empty = window.add("AXGroup").id();
    const SimulatedNodeId unreadable =
        window.add("AXGroup").error("AXChildren", AXError::cannotComplete).id();
    fixture.button(window, "A");
    // A deadline that has already passed before the walk begins.
    const Platform::Deadline passed = fixture.in(-1);

    const ControlNode full = walk(window.id(), passed);
    EXPECT_EQ(full.label, "Main");
    EXPECT_EQ(full.type, "window");
    EXPECT_TRUE(full.children.empty());
    // The root is still read and reported, but no child becomes a node. Its three raw children are
    // counted as known hidden.
    EXPECT_EQ(full.hidden, HiddenCount::known(3));
    // Zero raw children gives none rather than known(0); an unreadable child list gives unknown.
    EXPECT_EQ(walk(empty, passed).hidden, HiddenCount::none());
    EXPECT_EQ(walk(unreadable, passed).hidden, HiddenCount::unknown());
}

TEST_F(ControlWalkerTest, AnAppThatStoppedAnsweringCostsAFewTimeoutsNotOnePerAttribute) {
    fixture.button(window, "OK");
    // From here on no element of the app answers, so every read on it waits out its timeout.
    TestSupport::stopAnswering(fixture.ax(), fixture.pid());
    // The stopwatch runs on the fixture's simulated clock, so the elapsed time can be compared
    // exactly against the 2 s deadline.
    const Platform::Stopwatch stopwatch(fixture.clock());
    const ControlNode root = walk(fixture.appElement(), fixture.in(2));
    // One timeout each for the batch and the child list (which ends the single reads); an element
    // that answered neither is asked nothing more. The root is read in 2 s, its children left to retry.
    EXPECT_DOUBLE_EQ(stopwatch.elapsedSeconds(), 2.0);
    // The role was never read, so the type falls back to "unknown" and the content is counted as
    // unknown.
    EXPECT_EQ(root.type, "unknown");
    EXPECT_EQ(root.hidden, HiddenCount::unknown());
}

TEST_F(ControlWalkerTest, AChildListReachedInTimeHidesWhatTheAppDidNotAnswerFor) {
    // Refused: there is nothing to show. Unanswered: there may well be, and it is there to retry.
    const std::pair<AXError, HiddenCount> cases[] = {{AXError::failure, HiddenCount::none()},
                                                     {AXError::cannotComplete, HiddenCount::unknown()}};
    // Each case adds a fresh group to the same window and walks from that group, so earlier cases
    // do not affect the result.
    for (const auto& [error, hidden] : cases) {
        SimulatedNodeBuilder group = window.add("AXGroup").description("Broken");
        group.error("AXChildren", error);
        const ControlNode tree = walk(group.id(), later());
        EXPECT_TRUE(tree.children.empty());
        EXPECT_EQ(tree.hidden, hidden) << static_cast<int>(error);
    }
}

// Both the second window and the OK button take 30 s per call. The deadline of later() is far off,
// so only the per-element timeout cuts these reads.
TEST_F(ControlWalkerTest, AWindowThatDoesNotAnswerIsAWindowWithItsContentHidden) {
    SimulatedNodeBuilder hung = fixture.window("Hung");
    fixture.button(hung, "Inside");
    fixture.ax().setLatency(hung.id(), 30);
    fixture.ax().setLatency(fixture.button(window, "OK").id(), 30);

    const ControlNode tree = walk(fixture.appElement(), later());
    const ControlNode* silent = nullptr;
    // Matched by ref because the hung window's title cannot be read. The loop keeps the last
    // match.
    for (const ControlNode& child : tree.children) {
        silent = child.ref == refOf(hung.id()) ? &child : silent;
    }
    ASSERT_NE(silent, nullptr);
    // Its app lists it among its windows; nothing else is known of it.
    EXPECT_EQ(silent->type, "window");
    EXPECT_EQ(silent->label, std::nullopt);
    EXPECT_TRUE(silent->children.empty());
    EXPECT_EQ(silent->hidden, HiddenCount::unknown());
    // A silent element that is no window stays unknown, its content hidden all the same.
    const ControlNode* main = childLabelled(tree, "Main");
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->children.size(), 1u);
    EXPECT_EQ(main->children[0].type, "unknown");
    EXPECT_EQ(main->children[0].hidden, HiddenCount::unknown());
}

// The walk is breadth-first and tests the deadline before every child: the upper levels are complete,
// and each edge counts what it left out (elements already reached elsewhere are not counted).
TEST_F(ControlWalkerTest, DeadlineCutsTheWalkBetweenChildrenAndCountsWhatIsLeft) {
    // Window children: First and Shared. First also lists Slow, then Shared, Never and Neither.
    // Shared holds Deep.
    SimulatedNodeBuilder first = window.add("AXGroup").description("First");
    SimulatedNodeBuilder shared = window.add("AXGroup").description("Shared");
    const SimulatedNodeId slow = first.add("AXGroup").description("Slow").id();
    fixture.ax().appendChild(first.id(), shared.id());
    first.add("AXButton").title("Never");
    first.add("AXButton").title("Neither");
    shared.add("AXButton").title("Deep");
    // Every call on the slow group takes 0.05 s (within what a read past the deadline still gets), so
    // the walk is out of time once it is drafted.
    fixture.ax().setLatency(slow, 0.05);

    // With 0.1 s the window level is completed and First is expanded as far as drafting Slow. At
    // the next child the deadline has passed. Shared was already reached and is not counted, which
    // leaves Never and Neither as known(2).
    const ControlNode tree = walk(window.id(), fixture.in(0.1));
    ASSERT_EQ(tree.children.size(), 2u);
    EXPECT_EQ(tree.hidden, HiddenCount::none());
    const ControlNode& firstNode = tree.children[0];
    ASSERT_EQ(firstNode.children.size(), 1u);
    EXPECT_EQ(firstNode.children[0].label, "Slow");
    // "Shared" was reached under the window; "Never" and "Neither" were not.
    EXPECT_EQ(firstNode.hidden, HiddenCount::known(2));
    // Drafted but never expanded: the raw child count.
    EXPECT_EQ(tree.children[1].hidden, HiddenCount::known(1));
    EXPECT_TRUE(tree.children[1].children.empty());
    EXPECT_EQ(firstNode.children[0].hidden, HiddenCount::none());
}

TEST_F(ControlWalkerTest, DeadlineLeavesAnUnknownCountUnknown) {
    // The table has three rows, all visible, and no AXRowCount.
    SimulatedNodeBuilder table = window.add("AXTable");
    const std::vector<SimulatedNodeId> tableRows = rows(table, 3);
    table.attribute("AXVisibleRows", elementList(tableRows));
    // The first row takes 0.2 s, past the 0.1 s deadline, so only it is drafted. With no row count
    // the remainder stays unknown rather than becoming a known number.
    fixture.ax().setLatency(tableRows[0], 0.2);

    const ControlNode tree = walk(table.id(), fixture.in(0.1));
    EXPECT_EQ(tree.children.size(), 1u);
    EXPECT_EQ(tree.hidden, HiddenCount::unknown());
}

// --- Collections -----------------------------------------------------------------------------------

struct CollectionCase {
    // The test name suffix; the generator below turns it into an identifier.
    const char* name;
    const char* role;
    // Adds rows or cells to the collection and sets its collection attributes.
    std::function<void(ControlWalkerTest&, SimulatedNodeBuilder&)> setup;
    // The expected number of children in the walked node.
    std::size_t walked;
    HiddenCount hidden;
    // The expected AXRowCount as kept on the node; nullopt when none was given.
    std::optional<std::int64_t> rowCount;
};

class CollectionTest : public ControlWalkerTest, public ::testing::WithParamInterface<CollectionCase> {};

TEST_P(CollectionTest, WalksVisibleAndSelectedRowsOrCells) {
    const CollectionCase& c = GetParam();
    SimulatedNodeBuilder collection = window.add(c.role);
    c.setup(*this, collection);
    // The walk starts at the collection itself, so its children are exactly the rows or cells the
    // walker chose.
    const ControlNode node = walk(collection.id(), later());
    EXPECT_EQ(node.children.size(), c.walked);
    EXPECT_EQ(node.hidden, c.hidden);
    EXPECT_EQ(node.rowCount, c.rowCount);
}

INSTANTIATE_TEST_SUITE_P(
    Collections, CollectionTest,
    ::testing::Values(
        CollectionCase{"table with row count", "AXTable",
                       [](ControlWalkerTest& t, SimulatedNodeBuilder& table) {
                           // 20 of the 25 rows are visible, and the selected row 3 is among them,
                           // so it is not walked twice. That gives 20 children, and 1000 - 20 =
                           // 980 hidden.
                           const auto all = t.rows(table, 25);
                           const std::vector<SimulatedNodeId> visible(all.begin(), all.begin() + 20);
                           table.attribute("AXVisibleRows", t.elementList(visible))
                               .attribute("AXSelectedRows", t.elementList({all[3]}))
                               .attribute("AXRowCount", AXValue::ofInteger(1000));
                       },
                       20, HiddenCount::known(980), 1000},
        CollectionCase{"table without row count", "AXTable",
                       [](ControlWalkerTest& t, SimulatedNodeBuilder& table) {
                           // The same 20 visible rows but no row count, so what is left cannot be
                           // counted.
                           const auto all = t.rows(table, 25);
                           table.attribute("AXVisibleRows", t.elementList(std::vector<SimulatedNodeId>(
                                                                all.begin(), all.begin() + 20)));
                       },
                       20, HiddenCount::unknown(), std::nullopt},
        CollectionCase{"table with a selected row out of view", "AXTable",
                       [](ControlWalkerTest& t, SimulatedNodeBuilder& table) {
                           // Rows 0 and 1 are visible and row 4 is selected out of view, so 3 are
                           // walked. With a row count of 5 that leaves 5 - 3 = 2 hidden.
                           const auto all = t.rows(table, 5);
                           table.attribute("AXVisibleRows", t.elementList({all[0], all[1]}))
                               .attribute("AXSelectedRows", t.elementList({all[4]}))
                               .attribute("AXRowCount", AXValue::ofInteger(5));
                       },
                       3, HiddenCount::known(2), 5},
        CollectionCase{"table with cells only", "AXTable",
                       [](ControlWalkerTest& t, SimulatedNodeBuilder& table) {
                           // There are no visible rows. Visible cells 0 and 1 joined with selected
                           // cells 1 and 2 give three distinct cells. The row count of 9 counts
                           // rows, not cells, so hidden stays unknown.
                           const auto cells = t.rows(table, 4, "AXCell");
                           table.attribute("AXVisibleRows", AXValue::ofArray({}))
                               .attribute("AXVisibleCells", t.elementList({cells[0], cells[1]}))
                               .attribute("AXSelectedCells", t.elementList({cells[1], cells[2]}))
                               .attribute("AXRowCount", AXValue::ofInteger(9));
                       },
                       3, HiddenCount::unknown(), 9},
        // Counts come from the app: differences saturate rather than wrap.
        CollectionCase{"table with an absurd row count", "AXTable",
                       [](ControlWalkerTest& t, SimulatedNodeBuilder& table) {
                           // A float count of 1e300 is clamped to INT64_MAX, and the hidden count
                           // is INT64_MAX - 2 after the two visible rows.
                           const auto all = t.rows(table, 2);
                           table.attribute("AXVisibleRows", t.elementList(all))
                               .attribute("AXRowCount", AXValue::ofFloat(1e300));
                       },
                       2, HiddenCount::known(INT64_MAX - 2), INT64_MAX},
        CollectionCase{"table with a negative row count", "AXTable",
                       [](ControlWalkerTest& t, SimulatedNodeBuilder& table) {
                           // -1e300 clamps to INT64_MIN. Below the two visible rows, this yields
                           // none hidden rather than a negative count.
                           const auto all = t.rows(table, 2);
                           table.attribute("AXVisibleRows", t.elementList(all))
                               .attribute("AXRowCount", AXValue::ofFloat(-1e300));
                       },
                       2, HiddenCount::none(), INT64_MIN},
        CollectionCase{"list with row count 0", "AXList",
                       [](ControlWalkerTest& t, SimulatedNodeBuilder& list) {
                           // The list's own AXGroup children are not walked when a row count is
                           // given; a count of 0 means none are hidden.
                           t.rows(list, 2, "AXGroup");
                           list.attribute("AXRowCount", AXValue::ofInteger(0));
                       },
                       0, HiddenCount::none(), 0},
        CollectionCase{"list with row count 5", "AXList",
                       [](ControlWalkerTest& t, SimulatedNodeBuilder& list) {
                           // The same two children stay unwalked, and all 5 counted rows are
                           // reported as hidden.
                           t.rows(list, 2, "AXGroup");
                           list.attribute("AXRowCount", AXValue::ofInteger(5));
                       },
                       0, HiddenCount::known(5), 5},
        CollectionCase{"list without rows, cells or row count", "AXList",
                       [](ControlWalkerTest& t, SimulatedNodeBuilder& list) { t.rows(list, 2, "AXGroup"); },
                       2, HiddenCount::none(), std::nullopt}),
    [](const auto& info) {
        // Characters other than letters and digits become underscores, since the names here
        // contain spaces.
        std::string name = info.param.name;
        for (char& c : name) {
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

TEST_F(ControlWalkerTest, TableShapeIsKeptOnlyForCollections) {
    // A group carries row and column attributes, but all three are dropped from its node.
    window.add("AXGroup")
        .description("Group")
        .attribute("AXRowCount", AXValue::ofInteger(4))
        .attribute("AXColumnCount", AXValue::ofInteger(2))
        .attribute("AXColumnTitles", AXValue::ofArray({AXValue::ofText("A")}));
    // The outline keeps its column count and titles.
    window.add("AXOutline")
        .description("Outline")
        .attribute("AXColumnCount", AXValue::ofInteger(2))
        .attribute("AXColumnTitles", AXValue::ofArray({AXValue::ofText("Name"), AXValue::ofText("Size")}));

    const ControlNode tree = walk(window.id(), later());
    const ControlNode* group = childLabelled(tree, "Group");
    ASSERT_NE(group, nullptr);
    EXPECT_FALSE(group->rowCount);
    EXPECT_FALSE(group->columnCount);
    EXPECT_FALSE(group->columnTitles);
    const ControlNode* outline = childLabelled(tree, "Outline");
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->columnCount, 2);
    EXPECT_EQ(outline->columnTitles, (std::vector<std::string>{"Name", "Size"}));
}

// --- The window filter -----------------------------------------------------------------------------

TEST_F(ControlWalkerTest, WindowFilterKeepsTheNamedWindowAndEverythingElseAtTheRoot) {
    // Main gets a button and an inner window. The app gets a second window with a button, a menu
    // bar, and a third window.
    fixture.button(window, "Inside");
    SimulatedNodeBuilder other = fixture.window("Other");
    fixture.button(other, "Elsewhere");
    fixture.app().add("AXMenuBar").add("AXMenuBarItem").title("File");
    fixture.window("Third");
    // A window below the root is not filtered.
    window.add("AXWindow").title("Inner");

    // Filtered by "Main", the other windows are dropped and the menu bar is kept. Dropped windows
    // are not counted as hidden, and the window inside Main is kept.
    const ControlNode tree = walk(fixture.appElement(), later(), "Main");
    ASSERT_EQ(tree.children.size(), 2u);
    EXPECT_EQ(tree.children[0].label, "Main");
    EXPECT_EQ(tree.children[1].type, "menuBar");
    EXPECT_EQ(tree.hidden, HiddenCount::none());
    EXPECT_NE(childLabelled(tree.children[0], "Inner"), nullptr);

    // The match is case-sensitive: "main" drops Main too and leaves only the menu bar.
    const ControlNode wrongCase = walk(fixture.appElement(), later(), "main");
    ASSERT_EQ(wrongCase.children.size(), 1u);
    EXPECT_EQ(wrongCase.children[0].type, "menuBar");
    // Unfiltered, all four children of the app are walked: three windows and the menu bar.
    EXPECT_EQ(walk(fixture.appElement(), later()).children.size(), 4u);
}

TEST_F(ControlWalkerTest, WindowFilterKeepsChildrenWhoseRoleCannotBeRead) {
    // One window's role cannot be read and another's title cannot be read. With either unread, the
    // filter cannot rule the window out, so both stay.
    fixture.app().add("AXWindow").error("AXRole", AXError::cannotComplete);
    SimulatedNodeBuilder untitled = fixture.app().add("AXWindow");
    untitled.error("AXTitle", AXError::cannotComplete);
    EXPECT_EQ(walk(fixture.appElement(), later(), "Main").children.size(), 2u);
}

// --- One node --------------------------------------------------------------------------------------

TEST_F(ControlWalkerTest, ValuesAreNumbersOrTextsAndSettableTextsAreEditable) {
    // The slider is settable, but its value is a number, so it gets no "editable" state. Its range
    // gives the min and max values.
    window.add("AXSlider").description("Volume").value(AXValue::ofFloat(0.5), true).range(0, 1);
    window.add("AXTextField").description("Name").value(AXValue::ofText("Ann"), true);
    // Settable but holding an empty value, so it is not marked editable.
    window.add("AXTextField").description("Empty").attribute("AXValue", AXValue(), true);
    window.add("AXStaticText").description("Fixed").value(AXValue::ofText("Hello"));

    const ControlNode tree = walk(window.id(), later());
    const ControlNode* slider = childLabelled(tree, "Volume");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->numericValue, 0.5);
    EXPECT_EQ(slider->minValue, 0.0);
    EXPECT_EQ(slider->maxValue, 1.0);
    EXPECT_FALSE(slider->textValue);
    EXPECT_EQ(slider->states, std::vector<std::string>{});

    const ControlNode* name = childLabelled(tree, "Name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->textValue, "Ann");
    EXPECT_EQ(name->states, std::vector<std::string>{"editable"});
    EXPECT_EQ(childLabelled(tree, "Empty")->states, std::vector<std::string>{});
    EXPECT_EQ(childLabelled(tree, "Fixed")->states, std::vector<std::string>{});
}

TEST_F(ControlWalkerTest, NodeFieldsComeFromOneBatchedRead) {
    // An empty title, so the description "Close" becomes the label.
    SimulatedNodeBuilder button = fixture.button(window, "");
    button.subrole("AXCloseButton")
        .description("Close")
        .help("Closes the window")
        .identifier("close")
        .enabled(false)
        .attribute("AXDisclosureLevel", AXValue::ofInteger(2))
        .actions({"AXPress", "AXShowMenu", "AXPress"});
    // A link with nothing but help text takes that as its label.
    window.add("AXLink").help("Only help").url("https://example.com/a");
    // An unlabelled text field keeps its placeholder and value description in their own fields.
    window.add("AXTextField").placeholder("Search").valueDescription("none");

    const ControlNode tree = walk(window.id(), later());
    const ControlNode& close = tree.children[0];
    EXPECT_EQ(close.ref, refOf(button.id()));
    EXPECT_EQ(close.type, "closeButton");
    EXPECT_EQ(close.role, "button");
    EXPECT_EQ(close.label, "Close");
    EXPECT_EQ(close.identifier, "close");
    EXPECT_EQ(close.disclosureLevel, 2);
    // enabled(false) shows up as the "disabled" state.
    EXPECT_EQ(close.states, (std::vector<std::string>{"disabled"}));
    EXPECT_EQ(close.actions, (std::vector<std::string>{"press", "menu"}));
    EXPECT_EQ(tree.children[1].label, "Only help");
    EXPECT_EQ(tree.children[1].url, "https://example.com/a");
    EXPECT_EQ(tree.children[2].placeholder, "Search");
    EXPECT_EQ(tree.children[2].valueDescription, "none");
    EXPECT_EQ(tree.children[2].type, "textField");
}

TEST_F(ControlWalkerTest, UnreadableElementStillBecomesANode) {
    // Every call on it runs into the messaging timeout.
    fixture.ax().setLatency(window.add("AXButton").title("Hung").id(), 5.0);
    const ControlNode tree = walk(window.id(), later());
    ASSERT_EQ(tree.children.size(), 1u);
    EXPECT_EQ(tree.children[0].type, "unknown");
    EXPECT_EQ(tree.children[0].hidden, HiddenCount::unknown());
}

struct DisclosureCase {
    // Used as the test name suffix.
    const char* name;
    const char* role;
    const char* subrole;
    // The AXDisclosing value given to the row.
    bool disclosing;
    // Whether AXDisclosing is settable.
    bool settable;
    // Whether the row's child is a disclosure triangle rather than static text.
    bool triangle;
    const char* lastAction; // null: neither label
};

class DisclosureTest : public ControlWalkerTest, public ::testing::WithParamInterface<DisclosureCase> {};

TEST_P(DisclosureTest, RowsThatCanDiscloseSayWhichWay) {
    const DisclosureCase& c = GetParam();
    SimulatedNodeBuilder row = window.add(c.role);
    // Every row lists only AXShowMenu, so "menu" comes first and any disclose or collapse action
    // is added after it.
    row.actions({"AXShowMenu"}).attribute("AXDisclosing", AXValue::ofBoolean(c.disclosing), c.settable);
    if (c.subrole) {
        row.subrole(c.subrole);
    }
    const SimulatedNodeId triangle =
        c.triangle ? row.add("AXDisclosureTriangle").id() : row.add("AXStaticText").id();
    // Clears the log, so the timeout checks below cover only the walk.
    fixture.ax().clearCalls();

    const ControlNode node = walk(row.id(), later());
    if (c.lastAction) {
        EXPECT_EQ(node.actions, (std::vector<std::string>{"menu", c.lastAction}));
    } else {
        EXPECT_EQ(node.actions, std::vector<std::string>{"menu"});
    }
    // The child's role is read under the per-element timeout, which is then reset.
    for (const float timeout : timeoutsAtReads(triangle, "AXRole")) {
        EXPECT_EQ(timeout, 1.0f);
    }
    expectTimeoutsReset();
}

// A settable AXDisclosing gives "disclose" when closed and "collapse" when open, and an AXGroup
// qualifies by its outline-row subrole. A triangle child stands in for settability. A row with
// neither, or a button even with both, gets no such action.
INSTANTIATE_TEST_SUITE_P(
    Rows, DisclosureTest,
    ::testing::Values(DisclosureCase{"closedSettable", "AXRow", nullptr, false, true, false, "disclose"},
                      DisclosureCase{"openSettable", "AXOutlineRow", nullptr, true, true, false, "collapse"},
                      DisclosureCase{"bySubrole", "AXGroup", "AXOutlineRow", false, true, false, "disclose"},
                      DisclosureCase{"triangleChild", "AXRow", nullptr, true, false, true, "collapse"},
                      DisclosureCase{"neither", "AXRow", nullptr, false, false, false, nullptr},
                      DisclosureCase{"button", "AXButton", nullptr, false, true, true, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControlWalkerTest, SharedChildBecomesANodeUnderTheFirstParentReached) {
    // Both is a child of Second, and it is also appended to First.
    SimulatedNodeBuilder first = window.add("AXGroup").description("First");
    SimulatedNodeBuilder second = window.add("AXGroup").description("Second");
    const SimulatedNodeId both = fixture.button(second, "Both").id();
    fixture.ax().appendChild(first.id(), both);
    // An app that lists an ancestor among the children does not send the walk round in circles.
    fixture.ax().appendChild(second.id(), window.id());

    // First is expanded before Second, so Both lands under First. Second then has Both, already
    // reached, and the window, an ancestor. Neither becomes a node or counts as hidden, which
    // leaves window, First, Second and Both: 4 nodes.
    const ControlNode tree = walk(window.id(), later());
    EXPECT_EQ(tree.children[0].children.size(), 1u);
    EXPECT_TRUE(tree.children[1].children.empty());
    EXPECT_EQ(tree.children[1].hidden, HiddenCount::none());
    EXPECT_EQ(nodeCount(tree), 4u);
}

TEST_F(ControlWalkerTest, ReferencesAreTheRegistrysAndSurviveAWalkAgain) {
    const SimulatedNodeId ok = fixture.button(window, "OK").id();
    const ControlNode first = walk(fixture.appElement(), later());
    // The second walk reuses the registry's refs, so the trees are equal and the reference count
    // stays at 3: app, window and button.
    const ControlNode again = walk(fixture.appElement(), later());
    EXPECT_EQ(first, again);
    EXPECT_EQ(first.ref, "e1");
    EXPECT_EQ(first.children[0].ref, "e2");
    EXPECT_EQ(first.children[0].children[0].ref, refOf(ok));
    EXPECT_EQ(registry.referenceCount(), 3u);
}

TEST_F(ControlWalkerTest, AWalkReadsTheProcessStartTimeOnceAndStampsEveryReferenceWithIt) {
    // A fixed start time for the fixture's pid; the test only needs it to differ from the restart
    // value.
    constexpr std::uint64_t started = 1'700'000'000'000'000;
    TestSupport::TestPlatform platform(fixture);
    const auto probe = platform.addProcessTable();
    probe->run(fixture.pid(), started);
    // A registry of its own, built over the platform whose process table the probe serves, not
    // over the fixture's registry.
    ElementRegistry stamped(platform.services());
    for (int i = 0; i < 10; ++i) {
        fixture.button(window, "B" + std::to_string(i));
    }

    const ControlNode tree =
        ControlWalker::build(fixture.appElement(), stamped, fixture.pid(), later(), std::nullopt);
    // A real start-time read is two file reads: once per walk, not per element.
    EXPECT_EQ(probe->startTimeReads, 1);
    // The fourth child of the first window, the button titled "B3".
    const std::string button = tree.children.at(0).children.at(3).ref;
    EXPECT_TRUE(stamped.resolve(button).isResolved());
    // The same pid with a different start time makes the stored stamp no longer match, so the same
    // ref now resolves as stale.
    probe->restart(fixture.pid(), started + 1);
    EXPECT_TRUE(stamped.resolve(button).isStale());
}

TEST_F(ControlWalkerTest, EveryReadElementGetsTheElementTimeoutAndIsLeftAtTheDefault) {
    SimulatedNodeBuilder other = fixture.window("Other");
    SimulatedNodeBuilder table = window.add("AXTable");
    // Only the table lists visible rows, so its AXVisibleRows read is a single read to check.
    table.attribute("AXVisibleRows", elementList(rows(table, 2)));
    fixture.ax().clearCalls();

    // The filter names "Main", so the window "Other" is read only to be filtered out.
    walk(fixture.appElement(), later(), "Main");
    // The filtered-out window's role and title were read under the element timeout too.
    EXPECT_EQ(timeoutsAtReads(other.id(), "AXRole"), std::vector<float>{1.0f});
    EXPECT_EQ(timeoutsAtReads(other.id(), "AXTitle"), std::vector<float>{1.0f});
    EXPECT_EQ(timeoutsAtReads(table.id(), "AXVisibleRows"), std::vector<float>{1.0f});
    expectTimeoutsReset();
}

// The walk's cost per element: the batched read, action names, attribute names with their boolean
// batch, a settable check only for a text value, and the timeout around them.
TEST_F(ControlWalkerTest, PlainElementsCostAFixedNumberOfCalls) {
    // Ten groups under the window make 11 elements with no text values.
    for (int index = 0; index < 10; ++index) {
        window.add("AXGroup");
    }
    fixture.ax().clearCalls();
    walk(window.id(), later());
    // 22 is two batched reads per element: the fields and the booleans. 11 is one each for action
    // and attribute names. 22 timeout changes are one set and one reset per element. No text value
    // means no settable check and no single reads.
    EXPECT_EQ(fixture.ax().callCount(Call::copyMultiple), 22u);
    EXPECT_EQ(fixture.ax().callCount(Call::actionNames), 11u);
    EXPECT_EQ(fixture.ax().callCount(Call::attributeNames), 11u);
    EXPECT_EQ(fixture.ax().callCount(Call::setTimeout), 22u);
    EXPECT_EQ(fixture.ax().callCount(Call::isSettable), 0u);
    EXPECT_EQ(fixture.ax().callCount(Call::copyAttribute), 0u);
}

// --- Incremental expansion -------------------------------------------------------------------------

class IncrementalExpandTest : public ControlWalkerTest {
protected:
    // The window holds an OK button and "Group" with three buttons.
    void SetUp() override {
        fixture.button(window, "OK");
        group = window.add("AXGroup");
        group.description("Group");
        for (const char* title : {"One", "Two", "Three"}) {
            fixture.button(group, title);
        }
        // A walk cut right after the group was drafted leaves its three children hidden.
        fixture.ax().setLatency(group.id(), 0.05);
        seen = walk(window.id(), fixture.in(0.1));
        // The latency is reset, so later expansions are not slowed. A failed ASSERT here ends the
        // test before its body runs.
        fixture.ax().setLatency(group.id(), 0);
        ASSERT_EQ(seen.children.size(), 2u);
        ASSERT_EQ(seen.children[1].hidden, HiddenCount::known(3));
        ASSERT_EQ(seen.children[0].hidden, HiddenCount::none());
    }

    ControlNode expand(const Platform::Deadline& deadline) {
        // Expands the tree from SetUp with the same registry, so its refs still resolve.
        return ControlSession::incrementalExpand(seen, registry, deadline);
    }

    // Starts as a copy of the window builder only so the member has a value; SetUp replaces it.
    SimulatedNodeBuilder group = window;
    ControlNode seen;
};

TEST_F(IncrementalExpandTest, OnlyNodesWithHiddenChildrenAreWalkedAgain) {
    fixture.ax().clearCalls();
    const ControlNode expanded = expand(later());

    // The OK button had nothing hidden and comes back unchanged.
    EXPECT_EQ(expanded.children[0], seen.children[0]);
    const ControlNode& regrown = expanded.children[1];
    EXPECT_EQ(regrown.ref, seen.children[1].ref);
    EXPECT_EQ(regrown.hidden, HiddenCount::none());
    ASSERT_EQ(regrown.children.size(), 3u);
    EXPECT_EQ(regrown.children[2].label, "Three");
    // With children stripped, the root compares equal to before, so only the group's subtree
    // changed.
    const ControlNode untouched = seen.withChildren({});
    EXPECT_EQ(expanded.withChildren({}), untouched);

    // Every node any call touched during the expansion.
    const std::set<SimulatedNodeId> walked = [&] {
        std::set<SimulatedNodeId> nodes;
        for (const auto& call : fixture.ax().calls()) {
            nodes.insert(call.node);
        }
        return nodes;
    }();
    // The window itself was not read again; the walk started at the group.
    EXPECT_FALSE(walked.count(window.id()));
    EXPECT_TRUE(walked.count(group.id()));
}

TEST_F(IncrementalExpandTest, NodeThatCannotBeWalkedAgainStaysAsItWas) {
    // Each expansion below gives back its input unchanged. An in(0) deadline leaves no time.
    // "e999" is a ref the registry never issued. A killed subtree can no longer be walked.
    EXPECT_EQ(expand(fixture.in(0)), seen);

    ControlNode unknownRef = seen;
    unknownRef.children[1].ref = "e999";
    EXPECT_EQ(ControlSession::incrementalExpand(unknownRef, registry, later()), unknownRef);

    fixture.ax().killSubtree(group.id());
    EXPECT_EQ(expand(later()), seen);
}

TEST_F(IncrementalExpandTest, UnknownCountsAreWalkedAgainToo) {
    ControlNode unknown = seen;
    // Turns the known(3) from SetUp into unknown, so an unknown count alone triggers the walk.
    unknown.children[1].hidden = HiddenCount::unknown();
    const ControlNode expanded = ControlSession::incrementalExpand(unknown, registry, later());
    EXPECT_EQ(expanded.children[1].children.size(), 3u);
}

} // namespace
