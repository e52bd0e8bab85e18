/*
 * Tests that the simulated desktop keeps an app's accessibility window element and its entry in
 * the window list bound together. SetUp installs and launches two apps whose windows share one
 * frame, so the app launched second stands in front. The helpers go from a pid to its window node,
 * that node's handle, its window-list entry, and the owner of whatever the system-wide element
 * hits at a point. Each test changes a window from one side (an attribute, an action, a direct
 * update, a restart or a click) and checks that the window list, hit testing and the frontmost app
 * agree.
 */
#include "Platform/AXNames.h"
#include "Platform/EventPoster.h"
#include "Platform/EventType.h"
#include "Platform/Simulated/FakeClock.h"
#include "Platform/Simulated/SimulatedAccessibility.h"
#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedNodeBuilder.h"
#include "Platform/Simulated/SimulatedServices.h"

#include <gtest/gtest.h>

namespace kestrio::Platform {
namespace {

// Two apps whose windows overlap: Back (launched first) and Front, each window with a button.
class SimulatedWindowBindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"Back", "Front"}) {
            SimulatedAppSpec spec;
            spec.bundleId = std::string("local.test.") + name;
            spec.name = name;
            spec.bundlePath = std::string("/Applications/") + name + ".app";
            // Both windows get the same frame, 100..500 by 100..400, so a point such as 150,150
            // lies in both, and the app it hits tells which window is in front.
            spec.windows = {{name, {{100, 100}, {400, 300}}}};
            // The button goes under the app root's first child, the window, at 120..200 by
            // 120..144, so 150,150 hits the window itself rather than the button.
            spec.onLaunch = [](SimulatedDesktop& desktop, std::int32_t pid) {
                SimulatedAccessibility& ax = desktop.accessibility();
                SimulatedNodeBuilder(ax, ax.children(*ax.appRoot(pid)).front())
                    .add("AXButton")
                    .title("OK")
                    .frame({{120, 120}, {80, 24}});
            };
            desktop->install(spec);
        }
        // Launch order sets stacking: Front, launched second, ends up at the head of the window
        // list, as the raise test asserts first.
        back = *desktop->launch("local.test.Back", {});
        front = *desktop->launch("local.test.Front", {});
    }

    // The first child of the app root, which is the window that onLaunch hung the button on.
    SimulatedNodeId windowOf(std::int32_t pid) const { return ax().children(*ax().appRoot(pid)).front(); }
    AXHandle handleOf(std::int32_t pid) const { return ax().handle(windowOf(pid)); }
    SimulatedWindow entryOf(std::int32_t pid) const {
        for (const SimulatedWindow& window : desktop->windows()) {
            if (window.ownerPid == pid) {
                return window;
            }
        }
        // Marks the test failed but still returns an empty window, so the calling expectation runs
        // and reports too.
        ADD_FAILURE() << "no window of " << pid;
        return {};
    }
    // The app whose element is hit at the point, 0 for none.
    std::int32_t hitOwner(double x, double y) const {
        AXHandle found;
        // Hit testing starts from the system-wide element; any error, including nothing found at
        // the point, gives 0.
        if (ax().copyElementAtPosition(ax().createSystemWide(), static_cast<float>(x), static_cast<float>(y),
                                       found) != AXError::success) {
            return 0;
        }
        std::int32_t pid = 0;
        // The result is not checked, so a failed lookup leaves pid at 0, the same as a miss.
        ax().getPid(found, pid);
        return pid;
    }
    SimulatedAccessibility& ax() const { return desktop->accessibility(); }

    // Declaration order matters: the desktop is built on the clock, and the services are built on
    // the desktop.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<SimulatedDesktop> desktop = std::make_shared<SimulatedDesktop>(clock);
    Services services = Platform::simulatedServices(desktop);
    std::int32_t back = 0;
    std::int32_t front = 0;
};

TEST_F(SimulatedWindowBindingTest, MovingAndResizingReachTheWindowListAndHitTesting) {
    ASSERT_EQ(ax().setAttributeValue(handleOf(front), AXAttribute::position, AXValue::ofPoint({700, 50})),
              AXError::success);
    ASSERT_EQ(ax().setAttributeValue(handleOf(front), AXAttribute::size, AXValue::ofSize({200, 150})),
              AXError::success);
    EXPECT_EQ(entryOf(front).frame, (Rect{{700, 50}, {200, 150}}));
    const auto listed = services.windowServer->windowList(WindowListOption::onScreenOnly);
    EXPECT_EQ(listed->front().frame, (Rect{{700, 50}, {200, 150}}));
    // The window took its button along; where it stood, the window behind shows.
    EXPECT_EQ(hitOwner(720, 70), front);
    // 150,150 lay inside Front's old frame but is outside the new one, 700..900 by 50..200, so
    // Back's window answers there.
    EXPECT_EQ(hitOwner(150, 150), back);
    // A refused write changes nothing anywhere.
    EXPECT_EQ(ax().setAttributeValue(handleOf(front), AXAttribute::position, AXValue::ofText("here")),
              AXError::illegalArgument);
    // The text value was refused for position, and the origin is still the one set before.
    EXPECT_EQ(entryOf(front).frame.origin, (Point{700, 50}));
}

TEST_F(SimulatedWindowBindingTest, AMinimisedWindowLeavesTheScreenAndComesBack) {
    ASSERT_EQ(ax().setAttributeValue(handleOf(front), AXAttribute::minimized, AXValue::ofBoolean(true)),
              AXError::success);
    EXPECT_FALSE(entryOf(front).onScreen);
    const auto shown = services.windowServer->windowList(WindowListOption::onScreenOnly);
    for (const WindowInfo& window : *shown) {
        EXPECT_NE(window.ownerPid, front);
    }
    // The minimised window no longer covers the point it used to, so Back's window is hit.
    EXPECT_EQ(hitOwner(150, 150), back);
    ASSERT_EQ(ax().setAttributeValue(handleOf(front), AXAttribute::minimized, AXValue::ofBoolean(false)),
              AXError::success);
    EXPECT_TRUE(entryOf(front).onScreen);
    EXPECT_EQ(hitOwner(150, 150), front);
}

TEST_F(SimulatedWindowBindingTest, RaisingAWindowPutsItInFrontOfTheList) {
    ASSERT_EQ(desktop->windows().front().ownerPid, front);
    ASSERT_EQ(ax().performAction(handleOf(back), AXAction::raise), AXError::success);
    EXPECT_EQ(desktop->windows().front().ownerPid, back);
    EXPECT_EQ(services.windowServer->windowList(WindowListOption::all)->front().ownerPid, back);
    // Raising does not activate: the frontmost app stays, behind the raised window.
    EXPECT_EQ(desktop->frontmostPid(), front);
    EXPECT_EQ(hitOwner(150, 150), back);
    desktop->activate(back);
    ASSERT_EQ(ax().performAction(handleOf(back), AXAction::raise), AXError::success);
    EXPECT_EQ(desktop->frontmostPid(), back);
}

// A window that shows nothing takes nothing: the window behind it is drawn, hit and clicked.
TEST_F(SimulatedWindowBindingTest, AWhollyTransparentWindowIsLookedThrough) {
    // Changes the window-list entry directly by id rather than through accessibility.
    ASSERT_TRUE(
        desktop->updateWindow(entryOf(front).windowId, [](SimulatedWindow& window) { window.alpha = 0; }));
    EXPECT_EQ(hitOwner(150, 150), back);
    EventPoster& poster = *services.eventPoster;
    // A full click, down then up, at a point covered only by Back's visible window; it reaches
    // Back and makes it frontmost.
    for (const int type : {EventType::leftMouseDown, EventType::leftMouseUp}) {
        poster.post(EventTapLocation::hidEventTap,
                    *poster.createMouseEvent(std::nullopt, type, {150, 150}, MouseButton::left));
    }
    EXPECT_EQ(desktop->frontmostPid(), back);
}

TEST_F(SimulatedWindowBindingTest, TheLinkOutlivesARestartOfTheApp) {
    // The test goes on using the same pid after the restart, so the restarted app's window is
    // looked up through it.
    ASSERT_TRUE(desktop->restartProcess(front));
    ASSERT_EQ(ax().setAttributeValue(handleOf(front), AXAttribute::position, AXValue::ofPoint({10, 20})),
              AXError::success);
    EXPECT_EQ(entryOf(front).frame.origin, (Point{10, 20}));
}

TEST_F(SimulatedWindowBindingTest, ActivationAndTrustAnswerThroughThePlatform) {
    EXPECT_EQ(services.appActivation->frontmostApplication()->pid, front);
    const auto backApp = services.workspace->applicationForPid(back);
    ASSERT_TRUE(backApp);
    EXPECT_TRUE(services.appActivation->activate(*backApp));
    EXPECT_EQ(services.appActivation->frontmostApplication()->pid, back);
    EXPECT_EQ(desktop->userInterface().focusedApplication(), back);
    // The app record fetched earlier no longer activates once its process has ended, and no
    // frontmost app is left.
    desktop->endProcess(back);
    EXPECT_FALSE(services.appActivation->activate(*backApp));
    EXPECT_FALSE(services.appActivation->frontmostApplication());

    EXPECT_TRUE(services.accessibility->isProcessTrusted(false));
    ax().setTrusted(false);
    EXPECT_FALSE(services.accessibility->isProcessTrusted(false));
}

} // namespace
} // namespace kestrio::Platform
