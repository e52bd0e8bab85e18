/*
 * Exercises a simulated accessibility backend through a builder fixture that creates an app with a
 * "Main" window and hands out element handles for its nodes. The tests cover batched and single
 * reads, how handle identity follows elements and pids, and how killing, rebuilding and restarting
 * trees invalidate old handles. They also cover nodes owned but not listed as children, and
 * virtual-time call costs and timeouts. Changes can be scheduled on the fake clock and applied
 * when due. Menus, hit testing, focus and text insertion, the call log and the trust prompt count
 * are checked last.
 */
#include "Platform/Simulated/SimulatedAccessibility.h"

#include "Support/ScriptedClock.h"
#include "Support/SimulatedAppBuilder.h"

#include <gtest/gtest.h>

using namespace kestrio;
using Platform::AXCopyOptions;
using Platform::AXError;
using Platform::AXHandle;
using Platform::AXValue;
using Platform::SimulatedAccessibility;
using Platform::SimulatedNodeBuilder;
using Platform::SimulatedNodeId;
using Platform::SimulatedWindow;
using Call = SimulatedAccessibility::Call;

namespace {

// Each test gets its own instance, so every test starts with a new simulated app holding one
// window titled "Main".
class SimulatedAccessibilityTest : public ::testing::Test {
protected:
    SimulatedAccessibility& ax() const { return fixture.ax(); }

    // Goes through a newly made handle for the node, so the read takes the same path a client's
    // handle would.
    AXError read(SimulatedNodeId node, std::string_view attribute, AXValue& value) const {
        return ax().copyAttributeValue(fixture.handle(node), attribute, value);
    }

    // Yields nullopt both when the read fails and when the value is not text, so a comparison with
    // a string fails in either case.
    std::optional<std::string> text(const AXHandle& element, std::string_view attribute) const {
        AXValue value;
        if (ax().copyAttributeValue(element, attribute, value) != AXError::success || !value.asText()) {
            return std::nullopt;
        }
        return *value.asText();
    }

    // Maps each element in the AXChildren array back to its node id, using 0 where nodeOf cannot
    // resolve it; a failed read gives an empty list.
    std::vector<SimulatedNodeId> childrenRead(const AXHandle& element) const {
        AXValue value;
        std::vector<SimulatedNodeId> ids;
        if (ax().copyAttributeValue(element, "AXChildren", value) == AXError::success && value.asArray()) {
            for (const AXValue& child : *value.asArray()) {
                ids.push_back(ax().nodeOf(*child.asElement()).value_or(0));
            }
        }
        return ids;
    }

    // Declared before window because members are built in declaration order and the window's
    // initializer calls into the fixture.
    TestSupport::SimulatedAppBuilder fixture;
    SimulatedNodeBuilder window = fixture.window("Main");
};

TEST_F(SimulatedAccessibilityTest, BatchedReadsAnswerSlotBySlotOrMisbehaveAsTold) {
    SimulatedNodeBuilder node = window.add("AXButton");
    // AXHelp is forced to fail and AXDescription holds a null value, so one slot carries an error
    // while the other is a successful null.
    node.title("OK").error("AXHelp", AXError::noValue).attribute("AXDescription", AXValue());
    const std::vector<std::string> names = {"AXRole", "AXTitle", "AXHelp", "AXDescription", "AXBogus"};
    AXValue values;

    // With no options the call as a whole succeeds and each slot carries its own value or error,
    // in the order the names were given.
    ASSERT_EQ(ax().copyMultipleAttributeValues(fixture.handle(node.id()), names, AXCopyOptions::none, values),
              AXError::success);
    const auto& slots = *values.asArray();
    ASSERT_EQ(slots.size(), 5u);
    EXPECT_EQ(*slots[0].asText(), "AXButton");
    EXPECT_EQ(*slots[1].asText(), "OK");
    EXPECT_EQ(slots[2].asError(), AXError::noValue);
    EXPECT_TRUE(slots[3].isNull());
    EXPECT_EQ(slots[4].asError(), AXError::attributeUnsupported);

    // stopOnError turns the first failing slot, AXHelp at index 2, into the result of the whole
    // call.
    EXPECT_EQ(ax().copyMultipleAttributeValues(fixture.handle(node.id()), names, AXCopyOptions::stopOnError,
                                               values),
              AXError::noValue);

    // This node's batches now return one slot fewer, 4 for 5 names, while still reporting success.
    ax().setBatchBehaviour(node.id(), SimulatedAccessibility::BatchBehaviour::dropLastSlot);
    ASSERT_EQ(ax().copyMultipleAttributeValues(fixture.handle(node.id()), names, AXCopyOptions::none, values),
              AXError::success);
    EXPECT_EQ(values.asArray()->size(), 4u);

    // The default covers nodes with no batch behaviour of their own, such as the window, whose
    // batch now fails outright.
    ax().setDefaultBatchBehaviour(SimulatedAccessibility::BatchBehaviour::failWholeCall);
    EXPECT_EQ(
        ax().copyMultipleAttributeValues(fixture.handle(window.id()), names, AXCopyOptions::none, values),
        AXError::cannotComplete);
}

TEST_F(SimulatedAccessibilityTest, SingleReadsAndSettableChecks) {
    SimulatedNodeBuilder node = fixture.textField(window, "abc");
    AXValue value;
    EXPECT_EQ(read(node.id(), "AXBogus", value), AXError::attributeUnsupported);
    node.error("AXHelp", AXError::cannotComplete);
    EXPECT_EQ(read(node.id(), "AXHelp", value), AXError::cannotComplete);
    // The count is derived from the field's text: "abc" gives 3.
    ASSERT_EQ(read(node.id(), "AXNumberOfCharacters", value), AXError::success);
    EXPECT_EQ(*value.asInteger(), 3);

    bool settable = false;
    EXPECT_EQ(ax().isAttributeSettable(fixture.handle(node.id()), "AXValue", settable), AXError::success);
    EXPECT_TRUE(settable);
    // AXRole reads as not settable, and writing it anyway answers failure.
    EXPECT_EQ(ax().isAttributeSettable(fixture.handle(node.id()), "AXRole", settable), AXError::success);
    EXPECT_FALSE(settable);
    EXPECT_EQ(ax().setAttributeValue(fixture.handle(node.id()), "AXRole", AXValue::ofText("AXButton")),
              AXError::failure);
    // An attribute forced to fail reports that same error from the settable check too.
    EXPECT_EQ(ax().isAttributeSettable(fixture.handle(node.id()), "AXHelp", settable),
              AXError::cannotComplete);
    EXPECT_EQ(ax().performAction(fixture.handle(node.id()), "AXPress"), AXError::actionUnsupported);

    // A handle from elsewhere is refused.
    TestSupport::SimulatedAppBuilder other;
    EXPECT_EQ(ax().copyAttributeValue(other.handle(other.app().id()), "AXRole", value),
              AXError::illegalArgument);
    // A default-constructed handle is refused in the same way.
    EXPECT_EQ(ax().copyAttributeValue(AXHandle(), "AXRole", value), AXError::illegalArgument);
}

TEST_F(SimulatedAccessibilityTest, IdentityFollowsElementsNotHandles) {
    const SimulatedNodeId button = fixture.button(window, "OK").id();
    const AXHandle first = fixture.handle(button);
    const AXHandle second = fixture.handle(button);
    // Two handles for one node have different bodies yet compare equal and hash alike, so identity
    // tracks the node, not the handle.
    EXPECT_NE(first.body(), second.body());
    EXPECT_TRUE(ax().equal(first, second));
    EXPECT_EQ(ax().hash(first), ax().hash(second));
    EXPECT_FALSE(ax().equal(first, fixture.handle(window.id())));

    // The application element made from the pid is the one "AXParent" of a window hands out.
    AXValue parent;
    ASSERT_EQ(read(window.id(), "AXParent", parent), AXError::success);
    EXPECT_TRUE(ax().equal(*parent.asElement(), ax().createApplication(fixture.pid())));
    EXPECT_EQ(ax().hash(*parent.asElement()), ax().hash(ax().createApplication(fixture.pid())));
    // Application elements for different pids differ, even when no app has the second pid.
    EXPECT_FALSE(
        ax().equal(ax().createApplication(fixture.pid()), ax().createApplication(fixture.pid() + 1)));
    EXPECT_TRUE(ax().equal(ax().createSystemWide(), ax().createSystemWide()));
}

TEST_F(SimulatedAccessibilityTest, TheApplicationElementIsThePidsHoweverItIsReached) {
    // As on the platform, an app has one application element: made from the pid, read as a window's
    // parent or the session's focused app, or handed out for the root node of its tree, before or
    // after a restart.
    const SimulatedNodeId firstRoot = fixture.app().id();
    // Taken from the root node before the restart, so it names a node the restart replaces.
    const AXHandle beforeRestart = fixture.handle(firstRoot);
    AXValue parent;
    ASSERT_EQ(read(window.id(), "AXParent", parent), AXError::success);
    // A restart replaces the app's tree but keeps its pid.
    ax().processRestarted(fixture.pid());
    AXValue focusedApp;
    ASSERT_EQ(ax().copyAttributeValue(ax().createSystemWide(), "AXFocusedApplication", focusedApp),
              AXError::success);

    const AXHandle fromPid = ax().createApplication(fixture.pid());
    const struct {
        const char* way;
        AXHandle handle;
    } ways[] = {
        {"the root's handle before a restart", beforeRestart},
        {"a window's parent", *parent.asElement()},
        {"the session's focused app", *focusedApp.asElement()},
        {"the new root's handle", fixture.handle(*ax().appRoot(fixture.pid()))},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        EXPECT_TRUE(ax().equal(w.handle, fromPid));
        EXPECT_EQ(ax().hash(w.handle), ax().hash(fromPid));
        // Every route resolves to the current root, even the handle taken before the restart.
        EXPECT_EQ(ax().nodeOf(w.handle), ax().appRoot(fixture.pid()));
    }

    // The former root is gone like any replaced node: nothing hands it out again.
    EXPECT_FALSE(ax().equal(fixture.handle(firstRoot), fromPid));

    // Once the process has ended, its element is still the pid's, and another pid's is another.
    ax().processEnded(fixture.pid());
    EXPECT_TRUE(ax().equal(beforeRestart, fromPid));
    EXPECT_EQ(ax().hash(beforeRestart), ax().hash(fromPid));
    // Adds a second app with pid 99 so there is a different pid's element to compare against.
    const SimulatedNodeId otherRoot = fixture.addApp(99, "Other").id();
    EXPECT_FALSE(ax().equal(fixture.handle(otherRoot), fromPid));
}

TEST_F(SimulatedAccessibilityTest, SharedChildrenAndCyclesStayListed) {
    SimulatedNodeBuilder left = window.add("AXGroup");
    SimulatedNodeBuilder right = window.add("AXGroup");
    const SimulatedNodeId shared = left.add("AXButton").id();
    // The button is now listed under both groups, while the left group stays its owner.
    ax().appendChild(right.id(), shared);
    // Listing the window under one of its own children makes a cycle; the listing still reports
    // both entries in append order.
    ax().appendChild(right.id(), window.id());
    EXPECT_EQ(childrenRead(fixture.handle(right.id())), (std::vector<SimulatedNodeId>{shared, window.id()}));

    // Killing the right group takes only what it owns: the shared button belongs to the left one.
    ax().killSubtree(right.id());
    EXPECT_TRUE(ax().isAlive(shared));
    EXPECT_TRUE(ax().isAlive(window.id()));
    // The killed group disappears from the window's children, and the left group remains.
    EXPECT_EQ(childrenRead(fixture.handle(window.id())), (std::vector<SimulatedNodeId>{left.id()}));
}

TEST_F(SimulatedAccessibilityTest, KilledRebuiltAndRestartedTrees) {
    SimulatedNodeBuilder group = window.add("AXGroup");
    const SimulatedNodeId button =
        fixture.button(group, "OK")
            .onAction("AXPress", [](SimulatedAccessibility&, SimulatedNodeId) { return AXError::success; })
            .id();
    const AXHandle oldButton = fixture.handle(button);
    AXValue value;

    // Rebuilding gives the group a new id and new ids to everything under it, so handles to the
    // old nodes answer invalidUIElement.
    const SimulatedNodeId rebuilt = ax().rebuildSubtree(group.id());
    EXPECT_EQ(ax().copyAttributeValue(oldButton, "AXRole", value), AXError::invalidUIElement);
    // The rebuilt group takes the old group's place in the window's children.
    EXPECT_EQ(childrenRead(fixture.handle(window.id())), (std::vector<SimulatedNodeId>{rebuilt}));
    const std::vector<SimulatedNodeId> inside = childrenRead(fixture.handle(rebuilt));
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_NE(inside[0], button);
    EXPECT_EQ(text(fixture.handle(inside[0]), "AXTitle"), "OK");
    EXPECT_EQ(ax().performAction(fixture.handle(inside[0]), "AXPress"), AXError::success);
    AXValue parent;
    ASSERT_EQ(read(inside[0], "AXParent", parent), AXError::success);
    // The rebuilt button's parent is the rebuilt group, not the old one.
    EXPECT_EQ(ax().nodeOf(*parent.asElement()), rebuilt);

    // A restart keeps the pid: the application element answers from the new tree.
    const AXHandle appElement = ax().createApplication(fixture.pid());
    const AXHandle oldWindow = fixture.handle(window.id());
    ax().processRestarted(fixture.pid());
    EXPECT_EQ(ax().copyAttributeValue(oldWindow, "AXRole", value), AXError::invalidUIElement);
    const std::vector<SimulatedNodeId> windows = childrenRead(appElement);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_NE(windows[0], window.id());
    EXPECT_EQ(text(fixture.handle(windows[0]), "AXTitle"), "Main");

    const AXHandle newWindow = fixture.handle(windows[0]);
    ax().processEnded(fixture.pid());
    // Once the process has ended, the app element answers cannotComplete while handles to its old
    // nodes answer invalidUIElement; getPid still succeeds on such a handle.
    EXPECT_EQ(ax().copyAttributeValue(appElement, "AXRole", value), AXError::cannotComplete);
    EXPECT_EQ(ax().copyAttributeValue(newWindow, "AXRole", value), AXError::invalidUIElement);
    std::int32_t pid = 0;
    EXPECT_EQ(ax().getPid(newWindow, pid), AXError::success);
    EXPECT_EQ(pid, fixture.pid());
}

// An app whose whole tree was killed stays known without one: it answers nothing, finds nothing and
// moves no focus, and a restart gives it an empty tree.
TEST_F(SimulatedAccessibilityTest, AnAppWhoseTreeWasKilledHasNoneUntilItRestarts) {
    fixture.button(window, "OK").identifier("ok");
    const AXHandle appElement = ax().createApplication(fixture.pid());
    ax().setFocusedApplication(fixture.pid());
    // Killing the root removes the whole tree, but the app and its pid stay known.
    ax().killSubtree(*ax().appRoot(fixture.pid()));
    AXValue value;
    EXPECT_EQ(ax().copyAttributeValue(appElement, "AXRole", value), AXError::cannotComplete);
    EXPECT_EQ(ax().findByIdentifier(fixture.pid(), "ok"), std::nullopt);
    // With the focused app holding no tree, focus has nowhere to move.
    EXPECT_FALSE(ax().moveFocus(false));

    ax().processRestarted(fixture.pid());
    // After the restart the app element answers again, with no children, and nothing from the
    // killed tree can be found.
    ASSERT_EQ(ax().copyAttributeValue(appElement, "AXChildren", value), AXError::success);
    ASSERT_TRUE(value.asArray());
    EXPECT_TRUE(value.asArray()->empty());
    EXPECT_EQ(ax().findByIdentifier(fixture.pid(), "ok"), std::nullopt);
}

TEST_F(SimulatedAccessibilityTest, WorkOvertakenByARestartDiesWithTheOldTree) {
    // Another thread may restart the app between an action's lookup and its handler: the handler's
    // changes to the old tree answer invalidUIElement instead of escaping, and a change scheduled
    // on the old tree is dropped.
    const SimulatedNodeId display = fixture.staticText(window, "0").id();
    const SimulatedNodeId restartingKey =
        fixture.button(window, "7")
            .onAction("AXPress",
                      [display, pid = fixture.pid()](SimulatedAccessibility& ax, SimulatedNodeId) {
                          // The restart runs inside the handler, so the write that follows targets
                          // a node of the old tree and the press reports invalidUIElement.
                          ax.processRestarted(pid);
                          ax.setAttribute(display, "AXValue", AXValue::ofText("7"));
                          return AXError::success;
                      })
            .id();
    const SimulatedNodeId laterKey =
        fixture.button(window, "8")
            .onAction("AXPress",
                      [display](SimulatedAccessibility& ax, SimulatedNodeId) {
                          // The scheduled change captured the old display's id, so by the time it
                          // is due it names a node the restart has replaced.
                          ax.scheduleAfter(1.0, [display](SimulatedAccessibility& later) {
                              later.setAttribute(display, "AXValue", AXValue::ofText("8"));
                          });
                          return AXError::success;
                      })
            .id();
    // This key is pressed first so its change is still pending when the other key restarts the
    // app.
    ASSERT_EQ(ax().performAction(fixture.handle(laterKey), "AXPress"), AXError::success);
    EXPECT_EQ(ax().performAction(fixture.handle(restartingKey), "AXPress"), AXError::invalidUIElement);
    // Sleeping past the one-second due time runs the pending change, which has nothing left to
    // change.
    fixture.clock().sleepFor(2.0);
    const std::vector<SimulatedNodeId> windows = childrenRead(ax().createApplication(fixture.pid()));
    ASSERT_EQ(windows.size(), 1u);
    const auto newDisplay = childrenRead(fixture.handle(windows[0]));
    ASSERT_FALSE(newDisplay.empty());
    // The display was added first, so it is the new window's first child, and it still shows its
    // built value "0".
    EXPECT_EQ(text(fixture.handle(newDisplay[0]), "AXValue"), "0");
}

TEST_F(SimulatedAccessibilityTest, UnlistedNodesBelongToTheirOwner) {
    SimulatedNodeBuilder item = fixture.app().add("AXMenuBar").add("AXMenuBarItem");
    item.title("File").actions({"AXPress"});
    // The submenu belongs to the item but is not listed as its child until the item is pressed.
    SimulatedNodeBuilder menu = item.submenu();
    menu.add("AXMenuItem").identifier("file.new");
    // The row is owned by the window but never listed among its children.
    const SimulatedNodeId hiddenRow = ax().addDetachedNode(window.id(), "AXRow");
    ax().setAttribute(hiddenRow, "AXIdentifier", AXValue::ofText("row"));

    // Closed menus and unlisted rows are found, and go with their owner when it is rebuilt or killed.
    EXPECT_TRUE(ax().findByIdentifier(fixture.pid(), "file.new"));
    // Lookup by identifier covers owned but unlisted nodes, such as the closed menu and the
    // detached row.
    EXPECT_EQ(ax().findByIdentifier(fixture.pid(), "row"), hiddenRow);
    EXPECT_EQ(ax().ownedNodes(window.id()).back(), hiddenRow);
    const SimulatedNodeId rebuilt = ax().rebuildSubtree(item.id());
    // Rebuilding the item also kills the submenu it owned.
    EXPECT_FALSE(ax().isAlive(menu.id()));
    ASSERT_EQ(ax().performAction(fixture.handle(rebuilt), "AXPress"), AXError::success);
    const std::vector<SimulatedNodeId> opened = childrenRead(fixture.handle(rebuilt));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0], menu.id());
    // Pressing the rebuilt item opens a new copy of the menu as its only child, whose parent is
    // the rebuilt item.
    EXPECT_EQ(ax().parent(opened[0]), rebuilt);
    ax().killSubtree(window.id());
    // Killing the window takes its detached row with it.
    EXPECT_FALSE(ax().isAlive(hiddenRow));
}

TEST_F(SimulatedAccessibilityTest, CallsCostVirtualTimeAndTimeOut) {
    const SimulatedNodeId slow = fixture.button(window, "Slow").id();
    // Each call costs 0.001 of virtual time, and reads on the slow button also wait 2.0 of
    // latency.
    ax().setCallCost(0.001);
    ax().setLatency(slow, 2.0);
    const double start = fixture.clock().monotonicNow();
    AXValue value;

    EXPECT_EQ(read(window.id(), "AXRole", value), AXError::success);
    EXPECT_NEAR(fixture.clock().monotonicNow() - start, 0.001, 1e-9);
    EXPECT_EQ(read(slow, "AXRole", value), AXError::success);
    // Both reads together cost 0.001 + 0.001 + 2.0 = 2.002 since the start.
    EXPECT_NEAR(fixture.clock().monotonicNow() - start, 2.002, 1e-9);

    // The handle's own timeout, then the process-wide one set through the system-wide element.
    const AXHandle handle = fixture.handle(slow);
    ASSERT_EQ(ax().setMessagingTimeout(handle, 1.0f), AXError::success);
    const double before = fixture.clock().monotonicNow();
    // The 1.0 timeout is shorter than the 2.0 latency, so the call fails and the clock moves by
    // exactly the timeout, not by what the call would have cost.
    EXPECT_EQ(ax().copyAttributeValue(handle, "AXRole", value), AXError::cannotComplete);
    EXPECT_DOUBLE_EQ(fixture.clock().monotonicNow() - before, 1.0);

    // A timeout set on the system-wide element becomes the process-wide one.
    ASSERT_EQ(ax().setMessagingTimeout(ax().createSystemWide(), 0.5f), AXError::success);
    EXPECT_FLOAT_EQ(ax().processMessagingTimeout(), 0.5f);
    // read makes a new handle with no timeout of its own, so the process-wide 0.5 applies and the
    // 2.0 latency exceeds it.
    EXPECT_EQ(read(slow, "AXRole", value), AXError::cannotComplete);
    ASSERT_EQ(ax().setMessagingTimeout(handle, 3.0f), AXError::success);
    // The handle's own 3.0 takes precedence over the process-wide 0.5 and outlasts the 2.0
    // latency.
    EXPECT_EQ(ax().copyAttributeValue(handle, "AXRole", value), AXError::success);
    EXPECT_EQ(ax().setMessagingTimeout(handle, -1.0f), AXError::illegalArgument);
}

TEST_F(SimulatedAccessibilityTest, TimelineAndHandlersChangeTheTreeNowOrLater) {
    SimulatedNodeBuilder display = fixture.staticText(window, "0");
    const SimulatedNodeId displayId = display.id();
    fixture.button(window, "Later")
        .onAction("AXPress", [displayId](SimulatedAccessibility& ax, SimulatedNodeId) {
            // The change is due 0.5 after the press, not at the press itself.
            ax.scheduleAfter(0.5, [displayId](SimulatedAccessibility& later) {
                later.setAttribute(displayId, "AXValue", AXValue::ofText("pressed"));
            });
            return AXError::success;
        });
    // The button was the last thing added to the window, so it is the window's last child.
    const SimulatedNodeId later = ax().children(window.id()).back();
    ASSERT_EQ(ax().performAction(fixture.handle(later), "AXPress"), AXError::success);
    EXPECT_EQ(text(fixture.handle(displayId), "AXValue"), "0");
    fixture.clock().sleepFor(0.4);
    EXPECT_EQ(text(fixture.handle(displayId), "AXValue"), "0");
    // The earlier 0.4 sleep stops short of the 0.5 due time; 0.2 more passes it and the change
    // lands.
    fixture.clock().sleepFor(0.2);
    EXPECT_EQ(text(fixture.handle(displayId), "AXValue"), "pressed");

    // A write handler decides what a write does.
    SimulatedNodeBuilder slider = window.add("AXSlider");
    slider.value(AXValue::ofFloat(5), true)
        .onWrite("AXValue", [](SimulatedAccessibility& ax, SimulatedNodeId id, const AXValue& v) {
            const auto number = v.asDouble();
            if (!number) {
                return AXError::illegalArgument;
            }
            ax.setAttribute(id, "AXValue", AXValue::ofFloat(std::clamp(*number, 0.0, 10.0)), true);
            return AXError::success;
        });
    EXPECT_EQ(ax().setAttributeValue(fixture.handle(slider.id()), "AXValue", AXValue::ofFloat(99)),
              AXError::success);
    EXPECT_EQ(*ax().attribute(slider.id(), "AXValue")->asFloat(), 10.0);
    EXPECT_EQ(ax().setAttributeValue(fixture.handle(slider.id()), "AXValue", AXValue::ofText("x")),
              AXError::illegalArgument);
}

// Scheduled changes also land without a FakeClock: at the first call made after their time.
TEST(SimulatedAccessibilityTimeline, DueChangesApplyAtTheNextCallWithAnyClock) {
    // The backend sees only the ScriptedClock wrapper; advancing the wrapped FakeClock through
    // base() moves time without any backend call.
    const auto clock =
        std::make_shared<TestSupport::ScriptedClock>(std::make_shared<Platform::FakeClock>(10.0));
    const auto ax = std::make_shared<SimulatedAccessibility>(clock);
    const SimulatedNodeId app = ax->addApp(7, "App");
    ax->scheduleAfter(1.0, [app](SimulatedAccessibility& sim) {
        sim.setAttribute(app, "AXTitle", AXValue::ofText("New"));
    });
    AXValue title;
    ASSERT_EQ(ax->copyAttributeValue(ax->createApplication(7), "AXTitle", title), AXError::success);
    // The change is not yet due, so the first read still shows the old title.
    EXPECT_EQ(*title.asText(), "App");
    clock->base().advance(1);
    ASSERT_EQ(ax->copyAttributeValue(ax->createApplication(7), "AXTitle", title), AXError::success);
    EXPECT_EQ(*title.asText(), "New");
}

TEST_F(SimulatedAccessibilityTest, MenusOpenOnPressAndCloseOnCancelOrChoice) {
    SimulatedNodeBuilder menuBar = fixture.app().add("AXMenuBar");
    SimulatedNodeBuilder file = menuBar.add("AXMenuBarItem");
    file.title("File").actions({"AXPress", "AXCancel"});
    SimulatedNodeBuilder fileMenu = file.submenu();
    SimulatedNodeBuilder exportItem = fileMenu.add("AXMenuItem");
    // Export opens its own nested submenu inside the File menu.
    exportItem.title("Export…").actions({"AXPress", "AXCancel"});
    SimulatedNodeBuilder exportMenu = exportItem.submenu();
    int chosen = 0;
    SimulatedNodeBuilder pdf = exportMenu.add("AXMenuItem");
    // The counter shows how many times choosing PDF ran its handler.
    pdf.title("PDF…").onAction("AXPress", [&chosen](SimulatedAccessibility&, SimulatedNodeId) {
        ++chosen;
        return AXError::success;
    });
    SimulatedNodeBuilder edit = menuBar.add("AXMenuBarItem");
    edit.title("Edit").actions({"AXPress", "AXCancel"});
    edit.submenu().add("AXMenuItem").title("Undo").actions({"AXPress"});

    // A closed menu is not listed among its item's children.
    EXPECT_TRUE(childrenRead(fixture.handle(file.id())).empty());
    ASSERT_EQ(ax().performAction(fixture.handle(file.id()), "AXPress"), AXError::success);
    // Pressing opens the menu as the item's only child and marks the item AXSelected.
    EXPECT_EQ(childrenRead(fixture.handle(file.id())), (std::vector<SimulatedNodeId>{fileMenu.id()}));
    EXPECT_EQ(*ax().attribute(file.id(), "AXSelected")->asBoolean(), true);
    ASSERT_EQ(ax().performAction(fixture.handle(exportItem.id()), "AXPress"), AXError::success);
    EXPECT_EQ(childrenRead(fixture.handle(exportItem.id())), (std::vector<SimulatedNodeId>{exportMenu.id()}));

    // Cancelling the outer menu closes the nested one with it.
    ASSERT_EQ(ax().performAction(fixture.handle(fileMenu.id()), "AXCancel"), AXError::success);
    EXPECT_TRUE(childrenRead(fixture.handle(file.id())).empty());
    EXPECT_TRUE(childrenRead(fixture.handle(exportItem.id())).empty());
    EXPECT_EQ(*ax().attribute(file.id(), "AXSelected")->asBoolean(), false);

    // Choosing a command runs it and closes every menu.
    ax().performAction(fixture.handle(file.id()), "AXPress");
    ax().performAction(fixture.handle(exportItem.id()), "AXPress");
    ASSERT_EQ(ax().performAction(fixture.handle(pdf.id()), "AXPress"), AXError::success);
    EXPECT_EQ(chosen, 1);
    EXPECT_TRUE(childrenRead(fixture.handle(file.id())).empty());

    // Opening another menu-bar menu closes the first.
    ax().performAction(fixture.handle(file.id()), "AXPress");
    ax().performAction(fixture.handle(edit.id()), "AXPress");
    EXPECT_TRUE(childrenRead(fixture.handle(file.id())).empty());
    EXPECT_EQ(childrenRead(fixture.handle(edit.id())).size(), 1u);

    AXValue bar;
    // The application element's AXMenuBar answers with the menu-bar node built above.
    ASSERT_EQ(ax().copyAttributeValue(ax().createApplication(fixture.pid()), "AXMenuBar", bar),
              AXError::success);
    EXPECT_EQ(ax().nodeOf(*bar.asElement()), menuBar.id());
}

TEST_F(SimulatedAccessibilityTest, InputHooksHitTestFocusAndInsertText) {
    // The field spans x 120 to 320 and y 180 to 202.
    SimulatedNodeBuilder field = fixture.textField(window, "ab", {{120, 180}, {200, 22}});
    SimulatedNodeBuilder inner = field.add("AXGroup");
    inner.frame({{130, 185}, {10, 10}});
    // The deepest node containing the point wins: (135, 190) lies inside the inner group's box
    // from (130, 185) to (140, 195).
    EXPECT_EQ(ax().hitTest(135, 190), inner.id());
    EXPECT_EQ(ax().hitTest(300, 190), field.id());
    // This point lies in the window but outside the field, and the next one lies outside every
    // node.
    EXPECT_EQ(ax().hitTest(110, 110), window.id());
    EXPECT_FALSE(ax().hitTest(5, 5));

    // Another app's window over the same point: without a window list the focused app comes first;
    // with one, the window in front, whichever app is focused.
    SimulatedNodeBuilder other = fixture.addApp(99, "Other");
    const SimulatedNodeId otherWindow = other.add("AXWindow").frame({{0, 0}, {1000, 1000}}).id();
    // The original app is still focused, so its field wins over the other app's window.
    EXPECT_EQ(ax().hitTest(300, 190), field.id());
    ax().setFocusedApplication(99);
    EXPECT_EQ(ax().hitTest(300, 190), otherWindow);
    const SimulatedWindow main{1, fixture.pid(), "Main", {{100, 100}, {640, 480}}};
    const SimulatedWindow behind{2, 99, "", {{0, 0}, {1000, 1000}}};
    // The window list runs front to back, so the "Main" window is now in front whichever app is
    // focused.
    ax().setWindowOrder({main, behind});
    EXPECT_EQ(ax().hitTest(300, 190), field.id());
    // Passing a pid limits the hit test to that app's nodes, even under a window in front.
    EXPECT_EQ(ax().hitTest(300, 190, 99), otherWindow);
    ax().setFocusedApplication(fixture.pid());
    ax().setWindowOrder({behind, main});
    EXPECT_EQ(ax().hitTest(300, 190), otherWindow);
    EXPECT_EQ(ax().hitTest(300, 190, fixture.pid()), field.id());

    ax().setFocusedApplication(fixture.pid());
    // Text insertion fails while nothing is focused.
    EXPECT_FALSE(ax().insertText("x"));
    ASSERT_TRUE(ax().focus(field.id()));
    EXPECT_EQ(ax().focusedNode(fixture.pid()), field.id());
    EXPECT_EQ(*ax().attribute(field.id(), "AXFocused")->asBoolean(), true);
    EXPECT_TRUE(ax().insertText("c😀"));
    EXPECT_EQ(*ax().attribute(field.id(), "AXValue")->asText(), "abc😀");
    // Lengths count UTF-16 units: "abc" is 3 and the emoji is 2, so the count is 5 and the caret
    // sits at 5 with no selection.
    EXPECT_EQ(*ax().attribute(field.id(), "AXSelectedTextRange")->asRange(), (Platform::AXRange{5, 0}));
    EXPECT_EQ(*ax().attribute(field.id(), "AXNumberOfCharacters")->asInteger(), 5);

    AXValue focused;
    ASSERT_EQ(ax().copyAttributeValue(ax().createSystemWide(), "AXFocusedUIElement", focused),
              AXError::success);
    EXPECT_EQ(ax().nodeOf(*focused.asElement()), field.id());
    // Killing the focused field leaves the system-wide focused element with no value, and a dead
    // node cannot take focus.
    ax().killSubtree(field.id());
    EXPECT_EQ(ax().copyAttributeValue(ax().createSystemWide(), "AXFocusedUIElement", focused),
              AXError::noValue);
    EXPECT_FALSE(ax().focus(field.id()));
}

TEST_F(SimulatedAccessibilityTest, CallLogRecordsEveryCall) {
    const SimulatedNodeId button = fixture.button(window, "OK").id();
    // Clearing first drops the calls made while the fixture was built; making a handle adds no
    // entry.
    ax().clearCalls();
    const AXHandle handle = fixture.handle(button);
    AXValue value;
    ax().copyAttributeValue(handle, "AXTitle", value);
    ax().setMessagingTimeout(handle, 1.0f);
    ax().performAction(handle, "AXPress");
    ax().setMessagingTimeout(handle, 0.0f);

    const auto calls = ax().calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].call, Call::copyAttribute);
    EXPECT_EQ(calls[0].names, std::vector<std::string>{"AXTitle"});
    EXPECT_EQ(calls[0].node, button);
    EXPECT_EQ(calls[0].pid, fixture.pid());
    EXPECT_EQ(calls[2].call, Call::performAction);
    EXPECT_EQ(calls[3].timeout, 0.0f);
    // Both timeout calls are logged with the same handle.
    EXPECT_EQ(calls[1].handle, calls[3].handle);
    EXPECT_EQ(ax().callCount(Call::setTimeout), 2u);

    // With logging off calls are no longer recorded, but totalCalls still counts them: 4 logged
    // plus 1 gives 5.
    ax().setCallLogEnabled(false);
    ax().copyAttributeValue(handle, "AXTitle", value);
    EXPECT_EQ(ax().calls().size(), 4u);
    EXPECT_EQ(ax().totalCalls(), 5u);
}

TEST_F(SimulatedAccessibilityTest, TrustAndPrompts) {
    // Asking with a prompt while trusted adds no prompt; only the prompting call made after trust
    // is removed counts, giving 1.
    EXPECT_TRUE(ax().isProcessTrusted(true));
    ax().setTrusted(false);
    EXPECT_FALSE(ax().isProcessTrusted(false));
    EXPECT_FALSE(ax().isProcessTrusted(true));
    EXPECT_EQ(ax().trustPrompts(), 1);
}

} // namespace
