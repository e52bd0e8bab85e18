/*
 * Tests for the demo desktop's simulated app trees, driven through AXElement as a client would
 * read them. The fixture builds the desktop on a FakeClock, so time passes only through
 * clock->sleepFor. Apps are found or launched by bundle id. Most tests look elements up by
 * identifier, press or set them, and check the values that result. Others walk each tree to golden
 * text, or check each live node's attribute list against the reads it answers. The last tests run
 * threads against launches, restarts and window actions to catch half-built trees and deadlocks.
 */
#include "AXKit/AXElement.h"
#include "AXKit/ControlWalker.h"
#include "AXKit/ElementRegistry.h"
#include "KestrioMCPCore/Control/ControlRenderer.h"
#include "Platform/AXNames.h"
#include "Platform/Deadline.h"
#include "Platform/Simulated/DemoAppTrees.h"
#include "Platform/Simulated/DemoDesktop.h"
#include "Platform/Simulated/FakeClock.h"
#include "Platform/Simulated/SimulatedAccessibility.h"
#include "Platform/Simulated/SimulatedServices.h"
#include "Support/GoldenText.h"

#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <thread>
#include <unordered_set>

using namespace kestrio;
using Platform::SimulatedNodeId;
namespace Demo = Platform::DemoDesktop;
namespace Trees = Platform::DemoAppTrees;

namespace {

class DemoAppTreesTest : public ::testing::Test {
protected:
    Platform::SimulatedAccessibility& ax() const { return desktop->accessibility(); }

    // Returns the pid of a running instance with this bundle id. When none is running it launches
    // one without activating it, so the frontmost app stays as the desktop set it.
    std::int32_t pidOf(const char* bundleId) const {
        for (const auto& app : desktop->runningApps()) {
            if (app.bundleId == bundleId) {
                return app.pid;
            }
        }
        return *desktop->launch(bundleId, {.activate = false});
    }

    AXElement byIdentifier(std::int32_t pid, const std::string& identifier) const {
        const auto node = ax().findByIdentifier(pid, identifier);
        EXPECT_TRUE(node) << identifier;
        // On a missing identifier the failed expectation names it, and node 0 is used so the test
        // continues rather than stopping.
        return AXElement(ax(), ax().handle(node.value_or(0)));
    }

    // The first element below `from` (breadth first) with this role and title.
    std::optional<AXElement> find(const AXElement& from, const std::string& role,
                                  const std::string& title) const {
        // Breadth-first search. The seen set keeps an element reached twice from being queued
        // twice, and each element's attributes are read once for its role, title and children
        // together.
        std::deque<AXElement> queue{from};
        std::unordered_set<AXElement> seen{from};
        while (!queue.empty()) {
            const AXElement at = queue.front();
            queue.pop_front();
            const auto attributes = at.snapshotAttributes();
            if (attributes.role == role && attributes.title == title) {
                return at;
            }
            for (const AXElement& child : attributes.children) {
                if (seen.insert(child).second) {
                    queue.push_back(child);
                }
            }
        }
        return std::nullopt;
    }

    // Counts the distinct elements reachable from `from`, `from` included. An element is popped
    // only after its children are queued.
    std::size_t countElements(const AXElement& from) const {
        std::deque<AXElement> queue{from};
        std::unordered_set<AXElement> seen{from};
        while (!queue.empty()) {
            for (const AXElement& child : queue.front().snapshotAttributes().children) {
                if (seen.insert(child).second) {
                    queue.push_back(child);
                }
            }
            queue.pop_front();
        }
        return seen.size();
    }

    // The desktop shares this clock, so sleepFor here moves the apps' timers forward.
    std::shared_ptr<Platform::FakeClock> clock = std::make_shared<Platform::FakeClock>();
    std::shared_ptr<Platform::SimulatedDesktop> desktop = Demo::make(clock);
};

TEST_F(DemoAppTreesTest, RunningAppsHaveTheirTreesAndTheFrontmostHasTheFocus) {
    const std::int32_t calculator = pidOf(Demo::calculatorBundleId);
    const std::int32_t editor = pidOf(Demo::textEditorBundleId);
    const AXElement calculatorApp = AXElement::application(ax(), calculator);
    EXPECT_EQ(calculatorApp.role(), "AXApplication");
    EXPECT_EQ(calculatorApp.title(), "Calculator");
    ASSERT_EQ(calculatorApp.windows().size(), 1u);
    EXPECT_EQ(calculatorApp.windows()[0].title(), "Calculator");
    EXPECT_TRUE(calculatorApp.elementReply(Platform::AXAttribute::menuBar).value);
    EXPECT_TRUE(calculatorApp.hasWindow());
    EXPECT_EQ(ax().focusedApplication(), editor);
    // The helper is an accessory app without a tree of its own beyond the application element.
    const AXElement helper = AXElement::application(ax(), pidOf(Demo::menuHelperBundleId));
    EXPECT_EQ(helper.readiness(), AXElement::Readiness::ready);
    EXPECT_FALSE(helper.hasWindow());
}

// Each app's tree as the agent reads it: walked from the application element by the control walker
// through a registry of its own on the desktop's virtual clock (with the 10 s deadline the app tools
// give a walk), then rendered as the hierarchy text with the default budgets, without the legend.
// The golden files are there to be read. To take a deliberate change of an app or of the rendering,
// run the tests with KESTRIO_REGENERATE_GOLDEN=1, which rewrites them, and review the diff.
TEST_F(DemoAppTreesTest, EachAppReadsAsItsGoldenHierarchy) {
    const struct {
        const char* bundleId;
        const char* golden;
    } apps[] = {
        {Demo::calculatorBundleId, "Platform/Simulated/golden/calculator.txt"},
        {Demo::textEditorBundleId, "Platform/Simulated/golden/text_editor.txt"},
        {Demo::settingsBundleId, "Platform/Simulated/golden/settings.txt"},
    };
    for (const auto& app : apps) {
        SCOPED_TRACE(app.bundleId);
        const std::int32_t pid = pidOf(app.bundleId);
        // A fresh registry for each app keeps handles from one walk out of the next.
        ElementRegistry registry(Platform::simulatedServices(desktop));
        const ControlNode tree = ControlWalker::build(AXElement::application(ax(), pid), registry, pid,
                                                      Platform::Deadline(*clock, 10.0), std::nullopt);
        const std::string text = ControlRenderer::render(tree, false, ControlRenderer::defaultMaxLines,
                                                         ControlRenderer::defaultMaxChars);
        EXPECT_EQ(text, TestSupport::goldenText(app.golden, text));
    }
}

TEST_F(DemoAppTreesTest, CalculatorComputesWhenItsKeysArePressed) {
    const std::int32_t pid = pidOf(Demo::calculatorBundleId);
    const auto press = [&](const std::string& name) {
        EXPECT_TRUE(byIdentifier(pid, "calculator.key." + name).perform("AXPress")) << name;
    };
    const auto display = [&] { return byIdentifier(pid, Trees::calculatorDisplay).value(); };
    EXPECT_EQ(display(), "0");
    // Digits accumulate, so 12 + 3 shows 15.
    for (const char* key : {"one", "two", "add", "three", "equals"}) {
        press(key);
    }
    EXPECT_EQ(display(), "15");
    for (const char* key : {"multiply", "two", "point", "five", "subtract", "one", "equals"}) {
        press(key);
    }
    EXPECT_EQ(display(), "36.5");
    // Negate turns 36.5 into -36.5, and dividing by zero shows Error.
    for (const char* key : {"negate", "divide", "zero", "equals"}) {
        press(key);
    }
    EXPECT_EQ(display(), "Error");
    // A digit after Error leaves Error showing; only clear resets the display to 0.
    press("seven");
    EXPECT_EQ(display(), "Error");
    press("clear");
    EXPECT_EQ(display(), "0");

    // The keys are where a click would find them, and keep working after the app restarts.
    const AXElement seven = byIdentifier(pid, "calculator.key.seven");
    const auto point = seven.activationPoint();
    ASSERT_TRUE(point);
    // A hit test at the key's activation point returns that same key.
    EXPECT_EQ(AXElement::application(ax(), pid).elementAtPosition(point->x, point->y), seven);
    // The restart kills the old element, but the identifier resolves to the new copy, whose
    // display starts again at 0, so nine shows 9.
    ASSERT_TRUE(desktop->restartProcess(pid));
    EXPECT_FALSE(seven.isAlive());
    press("nine");
    EXPECT_EQ(display(), "9");
}

TEST_F(DemoAppTreesTest, EditorMenusOpenNestedAndItsTextTakesInput) {
    const std::int32_t pid = pidOf(Demo::textEditorBundleId);
    const AXElement app = AXElement::application(ax(), pid);
    const auto menuBar = app.elementReply(Platform::AXAttribute::menuBar).value;
    ASSERT_TRUE(menuBar);
    // Export exists in the tree only after File is opened.
    const auto file = find(*menuBar, "AXMenuBarItem", "File");
    ASSERT_TRUE(file);
    EXPECT_FALSE(find(*menuBar, "AXMenuItem", "Export"));
    ASSERT_TRUE(file->perform("AXPress"));
    const auto exportItem = find(*file, "AXMenuItem", "Export");
    ASSERT_TRUE(exportItem);
    ASSERT_TRUE(exportItem->perform("AXPress"));
    const auto pdf = find(*exportItem, "AXMenuItem", "PDF…");
    ASSERT_TRUE(pdf);
    EXPECT_TRUE(pdf->perform("AXPress"));
    // Choosing the leaf item closes the whole chain of menus.
    EXPECT_TRUE(file->children().empty());

    // Typing goes to the focused text; Select All then selects all of it.
    const AXElement text = byIdentifier(pid, Trees::editorText);
    EXPECT_TRUE(text.setFocused());
    EXPECT_EQ(AXElement::systemWide(ax()).focusedElement(), text);
    // insertText goes to the focused element, and setSelectedText then adds "world". The 12
    // characters of "Hello, world" give the range {0, 12} below.
    EXPECT_TRUE(ax().insertText("Hello, "));
    EXPECT_TRUE(text.setSelectedText("world"));
    EXPECT_EQ(text.value(), "Hello, world");
    ASSERT_TRUE(find(*menuBar, "AXMenuBarItem", "Edit")->perform("AXPress"));
    ASSERT_TRUE(find(*menuBar, "AXMenuItem", "Select All")->perform("AXPress"));
    EXPECT_EQ(text.selectedTextRange(), (Platform::AXRange{0, 12}));

    const auto format = find(*menuBar, "AXMenuBarItem", "Format");
    ASSERT_TRUE(format->perform("AXPress"));
    // Font opens a submenu. After Bold is pressed, it carries the check mark.
    ASSERT_TRUE(find(*format, "AXMenuItem", "Font")->perform("AXPress"));
    const auto bold = find(*format, "AXMenuItem", "Bold");
    ASSERT_TRUE(bold->perform("AXPress"));
    EXPECT_EQ(bold->stringAttribute("AXMenuItemMarkChar"), "✓");
}

TEST_F(DemoAppTreesTest, ExportingAsPDFAsksWhereInASheetOverTheDocument) {
    const std::int32_t pid = pidOf(Demo::textEditorBundleId);
    const auto menuBar = AXElement::application(ax(), pid).elementReply(Platform::AXAttribute::menuBar).value;
    ASSERT_TRUE(menuBar);
    // The sheet closes after each button, so every case opens it again through the menus.
    const auto choosePDF = [&] {
        const auto file = find(*menuBar, "AXMenuBarItem", "File");
        ASSERT_TRUE(file->perform("AXPress"));
        ASSERT_TRUE(find(*file, "AXMenuItem", "Export")->perform("AXPress"));
        ASSERT_TRUE(find(*file, "AXMenuItem", "PDF…")->perform("AXPress"));
    };
    struct Case {
        const char* button;
        std::optional<std::string> name; // typed into the sheet first
        std::string status;
    };
    // Cancel leaves the status at "Plain Text". Export without a typed name uses "Untitled.pdf".
    const Case cases[] = {
        {"Cancel", std::nullopt, "Plain Text"},
        {"Export", std::nullopt, "Exported Untitled.pdf"},
        {"Export", "Notes.pdf", "Exported Notes.pdf"},
    };
    for (const Case& c : cases) {
        choosePDF();
        const AXElement sheet = byIdentifier(pid, Trees::editorExportSheet);
        EXPECT_EQ(sheet.role(), "AXSheet");
        // The sheet covers the top of the window: it is what a click there meets.
        const auto frame = sheet.frame();
        ASSERT_TRUE(frame);
        // The probe point is 5 points in from the sheet's top-left corner.
        EXPECT_EQ(AXElement::systemWide(ax()).elementAtPosition(static_cast<float>(frame->origin.x + 5),
                                                                static_cast<float>(frame->origin.y + 5)),
                  sheet);
        if (c.name) {
            const std::vector<AXElement> parts = sheet.children();
            const auto field = std::find_if(parts.begin(), parts.end(), [](const AXElement& part) {
                return part.role() == "AXTextField";
            });
            ASSERT_NE(field, parts.end());
            ASSERT_TRUE(field->setValue(*c.name));
        }
        ASSERT_TRUE(find(sheet, "AXButton", c.button)->perform("AXPress"));
        // Either button removes the sheet.
        EXPECT_FALSE(ax().findByIdentifier(pid, Trees::editorExportSheet)) << c.button;
        EXPECT_EQ(byIdentifier(pid, Trees::editorStatus).value(), c.status) << c.button;
    }
}

TEST_F(DemoAppTreesTest, SettingsFinishesItsUpdateCheckAMomentAfterLaunch) {
    const std::int32_t pid = pidOf(Demo::settingsBundleId);
    const AXElement status = byIdentifier(pid, Trees::settingsUpdateStatus);
    EXPECT_EQ(status.axDescription(), "Checking for updates…");
    // The check is still running at 1.4 s and finished by 1.6 s.
    clock->sleepFor(1.4);
    EXPECT_EQ(status.axDescription(), "Checking for updates…");
    EXPECT_FALSE(ax().findByIdentifier(pid, Trees::settingsCheckAgain));
    clock->sleepFor(0.2);
    EXPECT_EQ(status.axDescription(), "Software is up to date");

    // Its "Check Again" button comes half-built: no role for a moment.
    const AXElement again = byIdentifier(pid, Trees::settingsCheckAgain);
    // The button exists but has no role yet. 0.5 s later it is a full button.
    EXPECT_EQ(again.readiness(), AXElement::Readiness::hollow);
    clock->sleepFor(0.5);
    EXPECT_EQ(again.role(), "AXButton");
    // Pressing starts the check again, and it finishes within 1.5 s.
    ASSERT_TRUE(again.perform("AXPress"));
    EXPECT_EQ(status.axDescription(), "Checking for updates…");
    clock->sleepFor(1.5);
    EXPECT_EQ(status.axDescription(), "Software is up to date");
    EXPECT_EQ(again.role(), "AXButton");
}

TEST_F(DemoAppTreesTest, SettingsControlsBehave) {
    const std::int32_t pid = pidOf(Demo::settingsBundleId);
    const AXElement volume = byIdentifier(pid, Trees::settingsVolume);
    EXPECT_EQ(volume.numericValue(), 50.0);
    EXPECT_EQ(volume.minValue(), 0.0);
    EXPECT_EQ(volume.maxValue(), 100.0);
    // 150 is clamped to the maximum, 100. A decrement takes it to 90, and the description adds
    // "%". Text is refused.
    EXPECT_TRUE(volume.setValue(150.0));
    EXPECT_EQ(volume.numericValue(), 100.0);
    EXPECT_TRUE(volume.perform("AXDecrement"));
    EXPECT_EQ(volume.value(), "90");
    EXPECT_EQ(volume.valueDescription(), "90%");
    EXPECT_FALSE(volume.setValue(std::string("loud")));

    const AXElement notifications = byIdentifier(pid, Trees::settingsNotifications);
    EXPECT_EQ(notifications.numericValue(), 1.0);
    // Pressing toggles the value from 1 to 0.
    EXPECT_TRUE(notifications.perform("AXPress"));
    EXPECT_EQ(notifications.numericValue(), 0.0);

    const AXElement theme = byIdentifier(pid, Trees::settingsTheme);
    EXPECT_EQ(theme.value(), "Light");
    // Pressing the pop-up opens its menu; choosing an item sets the value and closes the menu.
    ASSERT_TRUE(theme.perform("AXPress"));
    const auto dark = find(theme, "AXMenuItem", "Dark");
    ASSERT_TRUE(dark);
    ASSERT_TRUE(dark->perform("AXPress"));
    EXPECT_EQ(theme.value(), "Dark");
    EXPECT_TRUE(theme.children().empty());

    // The auto-lock stepper has a floor and no ceiling.
    const AXElement autoLock = byIdentifier(pid, Trees::settingsAutoLock);
    EXPECT_EQ(autoLock.role(), "AXIncrementor");
    EXPECT_EQ(autoLock.minValue(), 1.0);
    EXPECT_EQ(autoLock.maxValue(), std::nullopt);
    EXPECT_TRUE(autoLock.setValue(120.0));
    EXPECT_EQ(autoLock.value(), "120");
    // 0 is below the floor of 1 and is refused. A decrement at 1 stays at 1.
    EXPECT_FALSE(autoLock.setValue(0.0));
    EXPECT_TRUE(autoLock.setValue(1.0));
    EXPECT_TRUE(autoLock.perform("AXDecrement"));
    EXPECT_EQ(autoLock.numericValue(), 1.0);

    const AXElement name = byIdentifier(pid, Trees::settingsDeviceName);
    EXPECT_EQ(name.placeholderValue(), "Name this device");
    EXPECT_TRUE(name.setValue(std::string("Studio")));
    EXPECT_EQ(name.value(), "Studio");
}

TEST_F(DemoAppTreesTest, SettingsOutlineDisclosesAndCollapses) {
    const std::int32_t pid = pidOf(Demo::settingsBundleId);
    const AXElement sidebar = byIdentifier(pid, Trees::settingsSidebar);
    // Collects every child that has a value, across all rows, in order.
    const auto titles = [&] {
        std::vector<std::string> shown;
        for (const AXElement& row : sidebar.children()) {
            for (const AXElement& part : row.children()) {
                if (auto text = part.value()) {
                    shown.push_back(*text);
                }
            }
        }
        return shown;
    };
    EXPECT_EQ(titles(), (std::vector<std::string>{"General", "Appearance", "Sounds", "Network", "Privacy",
                                                  "Accounts"}));
    EXPECT_EQ(sidebar.rowCount(), 6);
    EXPECT_EQ(sidebar.visibleRows()->size(), 6u);

    // Index 3 is Network in the order checked above.
    const AXElement network = sidebar.children()[3];
    EXPECT_EQ(network.isDisclosing(), false);
    EXPECT_TRUE(network.isDisclosingSettable());
    EXPECT_TRUE(network.setDisclosing(true));
    EXPECT_EQ(titles(), (std::vector<std::string>{"General", "Appearance", "Sounds", "Network", "Wi-Fi",
                                                  "Ethernet", "Privacy", "Accounts"}));
    // Wi-Fi, now at index 4, sits one level in.
    EXPECT_EQ(sidebar.children()[4].disclosureLevel(), 1);

    // The disclosure triangle of "General" folds its section away.
    const AXElement general = sidebar.children()[0];
    const auto triangle = general.children()[0];
    EXPECT_EQ(triangle.role(), "AXDisclosureTriangle");
    EXPECT_TRUE(triangle.perform("AXPress"));
    EXPECT_EQ(general.isDisclosing(), false);
    EXPECT_EQ(titles(),
              (std::vector<std::string>{"General", "Network", "Wi-Fi", "Ethernet", "Privacy", "Accounts"}));
    // Once General is folded, Network follows directly below it, one 24-point row down.
    EXPECT_EQ(sidebar.children()[1].frame()->origin.y, general.frame()->origin.y + 24);

    // "Accounts" opens only through its triangle, which toggles it.
    const AXElement accounts = sidebar.children()[5];
    EXPECT_EQ(accounts.isDisclosing(), false);
    EXPECT_FALSE(accounts.isDisclosingSettable());
    EXPECT_FALSE(accounts.setDisclosing(true));
    ASSERT_TRUE(accounts.children()[0].perform("AXPress"));
    EXPECT_EQ(accounts.isDisclosing(), true);
    EXPECT_FALSE(accounts.isDisclosingSettable());
    EXPECT_EQ(titles(), (std::vector<std::string>{"General", "Network", "Wi-Fi", "Ethernet", "Privacy",
                                                  "Accounts", "iCloud", "Mail"}));
}

TEST_F(DemoAppTreesTest, SettingsHistoryIsALongTableWithAFewVisibleRows) {
    const std::int32_t pid = pidOf(Demo::settingsBundleId);
    const AXElement history = byIdentifier(pid, Trees::settingsHistory);
    const auto attributes = history.snapshotAttributes();
    EXPECT_EQ(attributes.rowCount, 300);
    EXPECT_EQ(attributes.columnCount, 2);
    EXPECT_EQ(attributes.columnTitles, (std::vector<std::string>{"Date", "Event"}));
    // All 300 rows are children, but only 12 are visible.
    ASSERT_EQ(attributes.children.size(), 300u);
    ASSERT_EQ(history.visibleRows()->size(), 12u);
    EXPECT_EQ(history.selectedRows()->front(), attributes.children[0]);

    // Scrolling a row into view moves the visible window just far enough.
    EXPECT_TRUE(attributes.children[100].perform("AXScrollToVisible"));
    const auto visible = *history.visibleRows();
    EXPECT_EQ(visible.back(), attributes.children[100]);
    // Scrolling just far enough puts row 100 at the bottom, so the top row is 100 - 12 + 1 = 89,
    // aligned with the table's top edge.
    EXPECT_EQ(visible.front(), attributes.children[89]);
    EXPECT_EQ(visible.front().frame()->origin.y, history.frame()->origin.y);

    // Over 1500 elements in all, most of them the history table's rows.
    EXPECT_GT(countElements(AXElement::application(ax(), pid)), 1500u);
}

TEST_F(DemoAppTreesTest, ClosingAWindowReachesTheDesktop) {
    const std::int32_t pid = pidOf(Demo::calculatorBundleId);
    const AXElement window = AXElement::application(ax(), pid).windows().front();
    const auto windowsOf = [&] {
        std::size_t count = 0;
        for (const auto& w : desktop->windows()) {
            // The bool adds 0 or 1 for each window this pid owns.
            count += w.ownerPid == pid;
        }
        return count;
    };
    ASSERT_EQ(windowsOf(), 1u);
    std::optional<AXElement> closeButton;
    for (const AXElement& child : window.children()) {
        if (child.subrole() == "AXCloseButton") {
            closeButton = child;
        }
    }
    ASSERT_TRUE(closeButton);
    EXPECT_TRUE(closeButton->perform("AXPress"));
    // The close reaches the desktop: the window element dies and the desktop's window list drops
    // it.
    EXPECT_FALSE(window.isAlive());
    EXPECT_EQ(windowsOf(), 0u);
    EXPECT_TRUE(AXElement::application(ax(), pid).windows().empty());
}

TEST_F(DemoAppTreesTest, EveryElementListsExactlyTheAttributesItAnswers) {
    using Platform::AXError;
    using Platform::AXValue;
    pidOf(Demo::calculatorBundleId);
    pidOf(Demo::settingsBundleId);
    // Names an element answers without storing them: listed exactly when a read of them is answered.
    const std::vector<std::string> derivedNames = {
        "AXChildren",           "AXParent",      "AXWindow", "AXWindows", "AXMenuBar", "AXFocusedUIElement",
        "AXNumberOfCharacters", "AXSelectedText"};
    std::size_t checked = 0;
    // Ids are tried from 1 upward until one has no pid. Ended nodes are skipped.
    for (SimulatedNodeId id = 1; ax().pidOf(id); ++id) {
        if (!ax().isAlive(id)) {
            continue;
        }
        const Platform::AXHandle element = ax().handle(id);
        AXValue listed;
        ASSERT_EQ(ax().copyAttributeNames(element, listed), AXError::success);
        std::unordered_set<std::string> names;
        for (const AXValue& name : *listed.asArray()) {
            names.insert(*name.asText());
        }
        for (const std::string& name : derivedNames) {
            AXValue value;
            // Any result but attributeUnsupported counts as answered, including errors such as no
            // value.
            const bool answered =
                ax().copyAttributeValue(element, name, value) != AXError::attributeUnsupported;
            EXPECT_EQ(names.count(name) == 1, answered) << "node " << id << " " << name;
        }
        ++checked;
    }
    // Makes sure the loop really visited the launched apps' nodes.
    EXPECT_GT(checked, 100u);
}

TEST_F(DemoAppTreesTest, AnAppEndedOrRestartedAsItLaunchesIsWholeOrGone) {
    // Another thread ends or restarts each new instance the moment the running list shows it: the
    // launch has built the whole tree by then, so a restart copies all of it and an ended app stays gone.
    std::set<std::int32_t> earlier;
    // Even rounds restart the new instance and odd rounds end it.
    for (int round = 0; round < 8; ++round) {
        const bool restart = round % 2 == 0;
        std::int32_t seen = 0;
        std::thread other([&] {
            while (seen == 0) {
                for (const Platform::SimulatedApp& app : desktop->runningApps()) {
                    // earlier holds the pids of past rounds, so only this round's new instance is
                    // picked.
                    if (app.bundleId == Demo::settingsBundleId && !earlier.count(app.pid)) {
                        seen = app.pid;
                    }
                }
                std::this_thread::yield();
            }
            restart ? desktop->restartProcess(seen) : desktop->endProcess(seen);
        });
        const auto pid = desktop->launch(Demo::settingsBundleId, {.activate = false, .newInstance = true});
        other.join();
        // The pid launch returns is the one the other thread acted on, whether it was ended or
        // restarted.
        ASSERT_EQ(pid, seen);
        earlier.insert(seen);
        if (restart) {
            // The restarted copy carries the full 300-row history table.
            EXPECT_EQ(byIdentifier(seen, Trees::settingsHistory).snapshotAttributes().children.size(), 300u);
        } else {
            // An ended app has no root, and its application element is not ready.
            EXPECT_FALSE(ax().appRoot(seen));
            EXPECT_NE(AXElement::application(ax(), seen).readiness(), AXElement::Readiness::ready);
        }
    }
}

TEST_F(DemoAppTreesTest, ConnectionsAndTheDesktopMayUseTheTreesAtOnce) {
    // Handlers call back into the desktop (closing a window) while the desktop calls into the trees
    // (activation, restarts): neither order may deadlock.
    const std::int32_t calculator = pidOf(Demo::calculatorBundleId);
    const std::int32_t editor = pidOf(Demo::textEditorBundleId);
    // This thread presses keys and reads focus. The other activates apps and restarts the
    // calculator, while the main thread presses minimize buttons.
    std::thread reader([&] {
        for (int round = 0; round < 200; ++round) {
            byIdentifier(calculator, "calculator.key.seven").perform("AXPress");
            AXElement::application(ax(), calculator).snapshotAttributes();
            AXElement::systemWide(ax()).focusedElement();
        }
    });
    std::thread desktopUser([&] {
        for (int round = 0; round < 200; ++round) {
            desktop->activate(round % 2 == 0 ? calculator : editor);
            if (round % 50 == 0) {
                // Restarts on rounds 0, 50, 100 and 150, so the reader's elements can die under
                // it; its results are not checked.
                desktop->restartProcess(calculator);
            }
        }
    });
    for (int round = 0; round < 20; ++round) {
        for (const AXElement& window : AXElement::application(ax(), editor).windows()) {
            for (const AXElement& child : window.children()) {
                if (child.subrole() == "AXMinimizeButton") {
                    child.perform("AXPress");
                }
            }
        }
    }
    reader.join();
    desktopUser.join();
    // After every thread has finished, the calculator is ready again.
    EXPECT_EQ(AXElement::application(ax(), calculator).readiness(), AXElement::Readiness::ready);
}

} // namespace
