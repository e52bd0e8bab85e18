/*
 * Exercises ElementRegistry's search, focus lookup, hit-testing, element registration and menu
 * opening against a simulated accessibility app with a virtual clock. RegistrySearchTest builds
 * one window whose children, in breadth-first order, are Save, an untitled button, a text field,
 * static text, a group holding a link, and a close button. Tests compare results with refOf, which
 * issues the same reference the search does. The simulator's call log records each read, its
 * handle and the timeout in force, so tests can assert which reads were made and how long they
 * took. SearchFilterTest runs a table of queries over that fixture. OpenMenuTest builds a File
 * menu with a nested Open Recent submenu whose items count their presses and close menus when
 * chosen.
 */
#include "AXKit/ElementRegistry.h"

#include "Platform/Deadline.h"
#include "Support/SimulatedAppBuilder.h"
#include "Support/TestPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>

using namespace kestrio;
using Platform::AXError;
using Platform::AXValue;
using Platform::SimulatedAccessibility;
using Platform::SimulatedNodeBuilder;
using Platform::SimulatedNodeId;
using Call = SimulatedAccessibility::Call;
using Match = ElementRegistry::Match;
using FindDiagnostics = ElementRegistry::FindDiagnostics;

namespace {

// Every filter absent unless a case sets it.
using Query = ElementRegistry::SearchQuery;

class RegistrySearchTest : public ::testing::Test {
protected:
    // Members are initialised before this body runs, so `window` already exists. The builders
    // below replace the placeholder copies of it.
    RegistrySearchTest() {
        save = fixture.button(window, "Save");
        save.description("Document").identifier("save").help("Saves");
        // No title, and an explicit frame that MatchDescribesTheElement reads back. Its label
        // falls to the description "Document".
        untitled = fixture.button(window, "", {{300, 140}, {80, 24}});
        // AXPress appears twice so that the match can be shown to list each action once.
        untitled.description("Document").actions({"AXPress", "AXShowMenu", "AXPress"});
        field = fixture.textField(window, "Hello World");
        // The text field's title is empty. The placeholder, identifier and value description are
        // what `query` can still find.
        field.placeholder("Type here").identifier("Field").valueDescription("greeting");
        status = fixture.staticText(window, "Status: OK");
        group = window.add("AXGroup");
        link = group.add("AXLink");
        // With no title or description, the link's label is its help text "Help".
        link.help("Help").url("https://kestrio.example/Help").actions({"AXPress"});
        close = window.add("AXButton");
        close.subrole("AXCloseButton").actions({"AXPress"});
    }

    ElementRegistry::SearchResult search(const Query& q) { return registry.search(fixture.pid(), q); }

    std::string refOf(SimulatedNodeId id) {
        // Handling an element that already has a reference returns that same reference, so
        // expected refs compare equal to the refs in results.
        return registry.handle(AXElement(fixture.ax(), fixture.handle(id)), fixture.pid());
    }

    std::vector<std::string> refsOf(const std::vector<Match>& matches) {
        std::vector<std::string> refs;
        for (const Match& match : matches) {
            refs.push_back(match.ref);
        }
        return refs;
    }

    std::vector<std::string> refsOf(std::initializer_list<SimulatedNodeId> ids) {
        std::vector<std::string> refs;
        for (const SimulatedNodeId id : ids) {
            refs.push_back(refOf(id));
        }
        return refs;
    }

    TestSupport::SimulatedAppBuilder fixture;
    // Declared after `fixture`, so the fixture is built first and the registry wraps its services.
    ElementRegistry registry{TestSupport::TestPlatform(fixture).services()};
    SimulatedNodeBuilder window = fixture.window("Main");
    // These start as copies of `window` only because builders need a value. The constructor
    // replaces every one.
    SimulatedNodeBuilder save = window, untitled = window, field = window, status = window, group = window,
                         link = window, close = window;
};

// --- Search ------------------------------------------------------------------------------------------

TEST_F(RegistrySearchTest, LimitBelowOneAnswersNothingWithoutReadingTheApp) {
    // Both zero and a negative limit take the early exit.
    for (const std::int64_t limit : {0, -5}) {
        fixture.ax().clearCalls();
        const auto result = search({.limit = limit});
        EXPECT_TRUE(result.matches.empty());
        EXPECT_EQ(result.diagnostics, FindDiagnostics{});
        // The registry returns before making a single accessibility call.
        EXPECT_EQ(fixture.ax().totalCalls(), 0u);
    }
}

TEST_F(RegistrySearchTest, EmptyQueryMatchesEverythingFromTheApplicationUp) {
    const auto result = search({.query = "", .limit = 3});
    ASSERT_EQ(result.matches.size(), 3u);
    // Breadth-first from the application element: the app, then the window, then the window's
    // first child, Save.
    EXPECT_EQ(result.matches[0].role, "application");
    EXPECT_EQ(result.matches[0].title, "Fixture");
    EXPECT_EQ(result.matches[1].ref, refOf(window.id()));
    EXPECT_EQ(result.matches[2].ref, refOf(save.id()));
    EXPECT_TRUE(result.diagnostics.truncatedByLimit);
    EXPECT_EQ(result.diagnostics.scanned, 3);
    // The window's other five children were queued but not examined.
    EXPECT_EQ(result.diagnostics.unexploredFrontier, 5);
    EXPECT_FALSE(result.diagnostics.searchWasExhaustive());
}

struct FilterCase {
    const char* name;
    Query query;
    // Order matters, because the result list is compared in full.
    std::vector<const char*> matched; // the fixture's member names, in breadth-first order
};

class SearchFilterTest : public RegistrySearchTest, public ::testing::WithParamInterface<FilterCase> {
protected:
    SimulatedNodeId byName(std::string_view name) const {
        const std::map<std::string_view, SimulatedNodeId> named = {
            {"window", window.id()}, {"save", save.id()},     {"untitled", untitled.id()},
            {"field", field.id()},   {"status", status.id()}, {"group", group.id()},
            {"link", link.id()},     {"close", close.id()},
        };
        // at() throws on a misspelt name, which fails the case instead of comparing a default id.
        return named.at(name);
    }
};

TEST_P(SearchFilterTest, EveryGivenFilterMustHold) {
    const FilterCase& c = GetParam();
    std::vector<std::string> expected;
    for (const char* name : c.matched) {
        // Refs are issued before the search runs. The search then reuses them for the same
        // elements.
        expected.push_back(refOf(byName(name)));
    }
    const auto result = search(c.query);
    EXPECT_EQ(refsOf(result.matches), expected);
    EXPECT_TRUE(result.diagnostics.searchWasExhaustive());
}

INSTANTIATE_TEST_SUITE_P(
    Filters, SearchFilterTest,
    ::testing::Values(
        FilterCase{"rawRole", {.role = "AXButton"}, {"save", "untitled", "close"}},
        FilterCase{"roleWithoutPrefixAnyCase", {.role = "BUTTON"}, {"save", "untitled", "close"}},
        FilterCase{"humanizedTypeFromSubrole", {.role = "closebutton"}, {"close"}},
        FilterCase{"windowAlias", {.role = "Window"}, {"window"}},
        FilterCase{"partOfARoleMatchesNothing", {.role = "utton"}, {}},
        // Only the label counts: the first non-empty of title, description, help.
        FilterCase{"titleOnlyInTheLabel", {.titleContains = "DOC"}, {"untitled"}},
        FilterCase{"titleFromHelp", {.titleContains = "help"}, {"link"}},
        FilterCase{"identifierExact", {.identifier = "Field"}, {"field"}},
        FilterCase{"identifierCaseSensitive", {.identifier = "field"}, {}},
        FilterCase{"valueIgnoringCase", {.valueContains = "WORLD"}, {"field"}},
        FilterCase{"queryInValueDescription", {.query = "Greet"}, {"field"}},
        FilterCase{"queryInPlaceholder", {.query = "type HERE"}, {"field"}},
        FilterCase{"queryInURL", {.query = "example/help"}, {"link"}},
        FilterCase{"queryInIdentifier", {.query = "SAVE"}, {"save"}},
        FilterCase{"queryInLabel", {.query = "document"}, {"untitled"}},
        FilterCase{"queryInValue", {.query = "status:"}, {"status"}},
        FilterCase{"filtersTogether", {.query = "doc", .role = "button", .actionable = true}, {"untitled"}},
        FilterCase{"actionableOnlyWithActions", {.role = "AXGroup", .actionable = true}, {}},
        FilterCase{"actionableFalseFiltersNothing", {.role = "AXGroup", .actionable = false}, {"group"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistrySearchTest, MatchDescribesTheElement) {
    const auto result = search({.role = "button", .titleContains = "document"});
    ASSERT_EQ(result.matches.size(), 1u);
    const Match& match = result.matches[0];
    EXPECT_EQ(match.ref, refOf(untitled.id()));
    EXPECT_EQ(match.role, "button");
    // The untitled button's label comes from its description.
    EXPECT_EQ(match.title, "Document");
    EXPECT_EQ(match.frame, (Platform::Rect{{300, 140}, {80, 24}}));
    // AXPress becomes "press" and AXShowMenu becomes "menu". The duplicate AXPress is dropped.
    EXPECT_EQ(match.actions, (std::vector<std::string>{"press", "menu"}));

    const auto fieldMatch = search({.identifier = "Field"}).matches.at(0);
    EXPECT_EQ(fieldMatch.value, "Hello World");
    EXPECT_EQ(fieldMatch.valueDescription, "greeting");
    // The field has no title, description or help, so it has no label.
    EXPECT_EQ(fieldMatch.title, std::nullopt);
    // The query "kestrio" is found only in the link's URL.
    EXPECT_EQ(search({.query = "kestrio"}).matches.at(0).url, "https://kestrio.example/Help");
}

TEST_F(RegistrySearchTest, DepthLimitOnlyCountsWhenSomethingWasLeftBelowIt) {
    // Depth 0 is the application element alone.
    const auto appOnly = search({.maxDepth = 0});
    EXPECT_EQ(appOnly.matches.size(), 1u);
    EXPECT_EQ(appOnly.diagnostics.scanned, 1);
    EXPECT_TRUE(appOnly.diagnostics.depthLimited);
    // Children below the depth limit are not queued, so nothing counts as unexplored frontier.
    EXPECT_EQ(appOnly.diagnostics.unexploredFrontier, 0);
    EXPECT_FALSE(appOnly.diagnostics.searchWasExhaustive());

    // At depth 2 only the group has children left unexamined.
    EXPECT_TRUE(search({.maxDepth = 2}).diagnostics.depthLimited);
    const auto everything = search({.maxDepth = 3});
    EXPECT_FALSE(everything.diagnostics.depthLimited);
    // App, window, six children and the link: nine in all.
    EXPECT_EQ(everything.diagnostics.scanned, 9);
    EXPECT_TRUE(everything.diagnostics.searchWasExhaustive());
}

TEST_F(RegistrySearchTest, BudgetEndsTheSearchWithExactTimings) {
    // Every call on the window takes 62.5 ms (within what a read past the deadline still gets): the
    // search is out of time once the window is read.
    fixture.ax().setLatency(window.id(), 0.0625);
    const auto result = search({.role = "AXButton", .budget = 0.05});
    EXPECT_TRUE(result.matches.empty());
    EXPECT_TRUE(result.diagnostics.budgetExhausted);
    EXPECT_FALSE(result.diagnostics.truncatedByLimit);
    // Only the app and the window were examined.
    EXPECT_EQ(result.diagnostics.scanned, 2);
    // The window's six children were queued but never examined.
    EXPECT_EQ(result.diagnostics.unexploredFrontier, 6);
    // One batched read of the window, nothing else (it is no button).
    EXPECT_EQ(result.diagnostics.elapsedMs, 62);
    EXPECT_FALSE(result.diagnostics.searchWasExhaustive());
}

TEST_F(RegistrySearchTest, ElementsReachedTwiceAreExaminedOnce) {
    // Save is now reachable twice, and the link lists the window, which makes a cycle.
    fixture.ax().appendChild(group.id(), save.id());
    fixture.ax().appendChild(link.id(), window.id());
    const auto result = search({.role = "AXButton"});
    EXPECT_EQ(result.matches.size(), 3u);
    // Still nine: each element is examined once, whatever the extra paths.
    EXPECT_EQ(result.diagnostics.scanned, 9);
}

TEST_F(RegistrySearchTest, TheAppGetsTheLongTimeoutAndEachElementTheShortOneUntilRead) {
    fixture.ax().clearCalls();
    search({.role = "AXLink"});
    const auto calls = fixture.ax().calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].call, Call::setTimeout);
    // 5 s on the application element for the whole search.
    EXPECT_EQ(calls[0].timeout, 5.0f);
    // Holds the timeout last set on each handle, replayed from the call log.
    std::map<std::uint64_t, float> current;
    for (const auto& call : calls) {
        if (call.call == Call::setTimeout) {
            current[call.handle] = call.timeout;
        } else if (call.call == Call::copyMultiple || call.call == Call::actionNames) {
            // Every batched attribute read or action-name read ran under the 1 s per-element
            // timeout.
            EXPECT_EQ(current[call.handle], 1.0f) << "node " << call.node;
        }
    }
    for (const auto& [handle, timeout] : current) {
        // Each handle was set back to 0, the default, once its reads were done.
        EXPECT_EQ(timeout, 0.0f);
    }
    // Only the match's actions were read.
    EXPECT_EQ(fixture.ax().callCount(Call::actionNames), 1u);
}

TEST_F(RegistrySearchTest, FiltersTogetherKeepTheirMatchesInOrderUpToTheLimit) {
    const auto found = search({.role = "button", .actionable = true, .limit = 2, .maxDepth = 5});
    // Buttons in breadth-first order are Save, untitled and close. The limit of 2 stops the search
    // before close.
    EXPECT_EQ(refsOf(found.matches), refsOf({save.id(), untitled.id()}));
}

TEST(RoleFilter, ComparesRawRoleBareRoleAndHumanizedTypeIgnoringCase) {
    // The raw role, compared ignoring case.
    EXPECT_TRUE(ElementRegistry::roleFilterMatches("axslider", "AXSlider", std::nullopt));
    EXPECT_TRUE(ElementRegistry::roleFilterMatches("Slider", "AXSlider", std::nullopt));
    // "tab" matches through the type derived from the subrole AXTabButton, while the bare role
    // still matches on the next line.
    EXPECT_TRUE(ElementRegistry::roleFilterMatches("tab", "AXRadioButton", "AXTabButton"));
    EXPECT_TRUE(ElementRegistry::roleFilterMatches("radiobutton", "AXRadioButton", "AXTabButton"));
    // Without a role or subrole nothing can match.
    EXPECT_FALSE(ElementRegistry::roleFilterMatches("slider", std::nullopt, std::nullopt));
    // The prefix alone is no role.
    EXPECT_FALSE(ElementRegistry::roleFilterMatches("AX", "AXSlider", std::nullopt));
}

// --- Focus and hit-testing -------------------------------------------------------------------------

TEST_F(RegistrySearchTest, FocusedElementIsRegisteredAndDescribed) {
    ASSERT_TRUE(fixture.ax().focus(field.id()));
    fixture.ax().clearCalls();
    const auto match = registry.focused();
    ASSERT_TRUE(match);
    EXPECT_EQ(match->ref, refOf(field.id()));
    // The humanised type of AXTextField.
    EXPECT_EQ(match->role, "textField");
    EXPECT_EQ(match->value, "Hello World");
    // The system-wide element had 1 s while it was asked, and the default again afterwards.
    std::vector<float> systemWide;
    for (const auto& call : fixture.ax().calls()) {
        // Node 0 is the system-wide element in the simulator's call log.
        if (call.call == Call::setTimeout && call.node == 0) {
            systemWide.push_back(call.timeout);
        }
    }
    EXPECT_EQ(systemWide, (std::vector<float>{1.0f, 0.0f}));
    // The process-wide messaging timeout is left at its default.
    EXPECT_EQ(fixture.ax().processMessagingTimeout(), 0.0f);
}

TEST_F(RegistrySearchTest, AFocusedElementThatStoppedAnsweringHoldsUpOnlyTheConnectionThatAsked) {
    ASSERT_TRUE(fixture.ax().focus(field.id()));
    // So long that every read of the field waits out its full timeout.
    fixture.ax().setLatency(field.id(), 1e6);
    // Half a second into the reads of the hung field, another connection asks what lies under the
    // Save button. It needs no virtual time, so only a lock still held makes it wait.
    ElementRegistry other{TestSupport::TestPlatform(fixture).services()};
    std::future<std::optional<Match>> meanwhile;
    bool answeredMeanwhile = false;
    fixture.clock().scheduleAfter(0.5, [&] {
        meanwhile = std::async(std::launch::async, [&other] { return other.elementAt(140, 150); });
        // Waits in real time, so it shows whether elementAt ran while `focused` was still inside
        // its hung reads.
        answeredMeanwhile = meanwhile.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    });

    const Platform::Stopwatch stopwatch(fixture.clock());
    const auto hung = registry.focused();
    // One timeout each for the batch, the child list (which ends the single reads) and the actions.
    EXPECT_DOUBLE_EQ(stopwatch.elapsedSeconds(), 3.0);
    ASSERT_TRUE(hung);
    // A reference is still issued for an element that answered nothing.
    EXPECT_EQ(hung->ref, refOf(field.id()));
    EXPECT_TRUE(answeredMeanwhile);
    ASSERT_TRUE(meanwhile.valid());
    const auto under = meanwhile.get();
    ASSERT_TRUE(under);
    // The point (140, 150) lies on Save, as ElementAtAPointIsTheDeepestThere shows.
    EXPECT_EQ(under->title, "Save");
}

TEST_F(RegistrySearchTest, NothingFocusedAnswersNothingAndFreesTheLock) {
    fixture.ax().setFocusedApplication(std::nullopt);
    // Asked twice: the second call would block if the first had kept its lock.
    EXPECT_FALSE(registry.focused());
    EXPECT_FALSE(registry.focused());
    // A point far off every element.
    EXPECT_FALSE(registry.elementAt(-500, -500));
    // The default timeout is restored on these early returns too.
    EXPECT_EQ(fixture.ax().processMessagingTimeout(), 0.0f);
}

TEST_F(RegistrySearchTest, ElementAtAPointIsTheDeepestThere) {
    const auto match = registry.elementAt(140, 150);
    ASSERT_TRUE(match);
    // The deepest element at the point is the button, not the window around it.
    EXPECT_EQ(match->ref, refOf(save.id()));
    EXPECT_EQ(match->title, "Save");
    EXPECT_EQ(match->actions, std::vector<std::string>{"press"});
    // No element covers this point.
    EXPECT_FALSE(registry.elementAt(5000, 5000));
}

TEST_F(RegistrySearchTest, RegisteringDescribesAnElementOfAnyApp) {
    // A second app, pid 777, with a button directly under its application element.
    SimulatedNodeBuilder other = fixture.addApp(777, "Other").add("AXButton");
    other.title("Elsewhere");
    const Match match = registry.registerElement(AXElement(fixture.ax(), fixture.handle(other.id())));
    EXPECT_EQ(match.title, "Elsewhere");
    // Handling the same element again, without a pid, returns the reference registerElement
    // issued.
    EXPECT_EQ(match.ref, registry.handle(AXElement(fixture.ax(), fixture.handle(other.id())), std::nullopt));
    // registerElement issued exactly one reference, and the handle call reused it.
    EXPECT_EQ(registry.referenceCount(), 1u);
}

// --- Menus -----------------------------------------------------------------------------------------

class OpenMenuTest : public ::testing::Test {
protected:
    OpenMenuTest() {
        SimulatedNodeBuilder menuBar = fixture.app().add("AXMenuBar");
        file = menuBar.add("AXMenuBarItem");
        // File carries AXCancel, but failure cases expect the cancel on the open menu, not on this
        // item.
        file.title("File").actions({"AXPress", "AXCancel"});
        fileMenu = file.submenu();
        // Pressing New is counted and then closes the menus, as an app does when an item is
        // chosen.
        fileMenu.add("AXMenuItem").title("New").actions({"AXPress"}).onAction("AXPress", counting("New"));
        recent = fileMenu.add("AXMenuItem");
        recent.title("Open Recent").actions({"AXPress"});
        recent.submenu()
            .add("AXMenuItem")
            .title("Notes.txt")
            .actions({"AXPress"})
            .onAction("AXPress", counting("Notes.txt"));
        // A second top-level title that no path below uses.
        menuBar.add("AXMenuBarItem").title("Edit").actions({"AXPress"});
    }

    SimulatedAccessibility::ActionHandler counting(std::string title) {
        return [this, title](SimulatedAccessibility& ax, SimulatedNodeId) {
            ++pressed[title];
            // Closing the menus after a press, as an app does when an item is chosen.
            ax.closeMenus(fixture.pid());
            return AXError::success;
        };
    }

    ElementRegistry::MenuResult open(const std::vector<std::string>& path) {
        return registry.openMenu(fixture.pid(), path);
    }

    static bool opened(const ElementRegistry::MenuResult& result) {
        // Success holds the "opened: …" sentence. Failure holds a MenuFailure.
        return std::holds_alternative<std::string>(result);
    }

    // The sentence of either outcome.
    static std::string message(const ElementRegistry::MenuResult& result) {
        const auto* failure = std::get_if<ElementRegistry::MenuFailure>(&result);
        return failure ? failure->description : std::get<std::string>(result);
    }

    bool fileMenuOpen() const {
        const auto selected = fixture.ax().attribute(file.id(), "AXSelected");
        // The File item reports AXSelected true while its menu is open. A missing or non-boolean
        // value counts as closed.
        return selected && selected->asBoolean() && *selected->asBoolean();
    }

    TestSupport::SimulatedAppBuilder fixture;
    ElementRegistry registry{TestSupport::TestPlatform(fixture).services()};
    SimulatedNodeBuilder file = fixture.app(), fileMenu = fixture.app(), recent = fixture.app();
    std::map<std::string, int> pressed;
};

TEST_F(OpenMenuTest, PressesOneItemPerTitle) {
    const auto outcome = open({"File", "Open Recent", "Notes.txt"});
    EXPECT_TRUE(opened(outcome));
    // Titles are joined with " > " after the "opened: " prefix.
    EXPECT_EQ(message(outcome), "opened: File > Open Recent > Notes.txt");
    EXPECT_EQ(pressed["Notes.txt"], 1);
    EXPECT_EQ(pressed["New"], 0);
    // Opening a menu issues no references.
    EXPECT_EQ(registry.referenceCount(), 0u);
}

TEST_F(OpenMenuTest, EmptyPathOpensNothing) {
    fixture.ax().clearCalls();
    // With no titles the sentence ends after its prefix.
    EXPECT_EQ(message(open({})), "opened: ");
    EXPECT_TRUE(opened(open({})));
    EXPECT_EQ(fixture.ax().callCount(Call::performAction), 0u);
}

TEST_F(OpenMenuTest, AppWithoutMenuBar) {
    const std::int32_t bare = 900;
    // An app whose element has no menu bar child.
    fixture.addApp(bare, "Bare");
    const auto outcome = registry.openMenu(bare, {"File"});
    EXPECT_FALSE(opened(outcome));
    EXPECT_EQ(message(outcome), "no menu bar");
}

TEST_F(OpenMenuTest, MissingTitleIsLookedForForOneSecondThenTheOpenedMenuIsCancelled) {
    const double start = fixture.clock().monotonicNow();
    const auto outcome = open({"File", "Close"});
    EXPECT_FALSE(opened(outcome));
    EXPECT_EQ(message(outcome), "menu item not found: Close");
    const double waited = fixture.clock().monotonicNow() - start;
    // Titles are looked for again for one virtual second before the search gives up.
    EXPECT_GE(waited, 1.0);
    // No more than one retry interval past that second.
    EXPECT_LT(waited, 1.1);
    EXPECT_FALSE(fileMenuOpen());
    // The open menu itself was cancelled, not its item.
    std::vector<SimulatedNodeId> cancelled;
    for (const auto& call : fixture.ax().calls()) {
        // Each call keeps the action name in `names`.
        if (call.call == Call::performAction && call.names.at(0) == "AXCancel") {
            cancelled.push_back(call.node);
        }
    }
    // The File menu element received AXCancel, and the File item received none.
    EXPECT_EQ(cancelled, std::vector<SimulatedNodeId>{fileMenu.id()});
}

TEST_F(OpenMenuTest, MissingFirstTitleCancelsNothing) {
    fixture.ax().clearCalls();
    // Titles match only with their exact case, so "file" finds nothing.
    const auto outcome = open({"file"});
    EXPECT_EQ(message(outcome), "menu item not found: file");
    // Nothing was opened, so nothing needs cancelling.
    EXPECT_EQ(fixture.ax().callCount(Call::performAction), 0u);
}

TEST_F(OpenMenuTest, ItemThatAppearsLateIsFoundByLookingAgain) {
    // The item appears 0.3 s into the one-second search.
    fixture.ax().scheduleAfter(0.3, [this](SimulatedAccessibility& ax) {
        const SimulatedNodeId late = ax.addNode(fileMenu.id(), "AXMenuItem");
        ax.setAttribute(late, "AXTitle", AXValue::ofText("Later"));
        ax.setActions(late, {"AXPress"});
    });
    const auto outcome = open({"File", "Later"});
    EXPECT_TRUE(opened(outcome)) << message(outcome);
}

TEST_F(OpenMenuTest, FailedPressCancelsTheOpenedMenu) {
    // Pressing Open Recent fails instead of opening its submenu.
    recent.onAction("AXPress",
                    [](SimulatedAccessibility&, SimulatedNodeId) { return AXError::cannotComplete; });
    const auto outcome = open({"File", "Open Recent"});
    EXPECT_FALSE(opened(outcome));
    EXPECT_EQ(message(outcome), "AXPress failed on: Open Recent");
    EXPECT_FALSE(fileMenuOpen());
}

// When the menu cannot be cancelled, the item is; failing that, a selected item is pressed again.
TEST_F(OpenMenuTest, DanglingMenuFallsBackToTheItem) {
    // The menu has no actions, so it cannot be cancelled. File loses AXCancel as well.
    fileMenu.actions({});
    file.actions({"AXPress"});
    int pressesOfFile = 0;
    file.onAction("AXPress", [&pressesOfFile](SimulatedAccessibility& ax, SimulatedNodeId node) {
        // The first press opens File's menu. The second, from the fallback, closes it again.
        if (++pressesOfFile == 1) {
            ax.openSubmenu(node);
        } else {
            ax.closeSubmenu(node);
        }
        return AXError::success;
    });
    EXPECT_FALSE(opened(open({"File", "Missing"})));
    // One press to open the menu, and the fallback press that closed it.
    EXPECT_EQ(pressesOfFile, 2);
    EXPECT_FALSE(fileMenuOpen());
}

} // namespace
