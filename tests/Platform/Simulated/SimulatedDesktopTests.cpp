/*
 * Tests the simulated desktop itself: launching, reusing and ending processes, idle times taken
 * from its input log, caps on its logs, and the bound on held state over a long session. They also
 * cover how its services and the open command see apps and windows, the delay before an app's
 * accessibility tree exists, the workspace's bundle-only opening, and window stacking when an app
 * is activated. Most tests build an empty desktop on a fake clock and install apps from specs. The
 * lifetime test and the demo helpers use the demo desktop instead. Time moves only when a test
 * advances the clock, so each delay is checked exactly.
 */
#include "Platform/AXNames.h"
#include "Platform/Simulated/DemoAppTrees.h"
#include "Platform/Simulated/DemoDesktop.h"
#include "Platform/Simulated/FakeClock.h"
#include "Platform/Simulated/SimulatedAccessibility.h"
#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedEventDelivery.h"
#include "Platform/Simulated/SimulatedServices.h"

#include "Support/DemoApps.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kestrio::Platform {
namespace {

// The desktop starts empty; tests install what they launch.
class SimulatedDesktopTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<SimulatedDesktop> desktop = std::make_shared<SimulatedDesktop>(clock);

    // A delay of 0 makes the editor's tree exist as soon as it launches; the one window sits at
    // (10, 20) with size 300 by 200.
    void installEditor(double treeDelay = 0) {
        SimulatedAppSpec spec;
        spec.treeDelaySeconds = treeDelay;
        spec.bundleId = "local.demo.editor";
        spec.name = "Editor";
        spec.bundlePath = "/Applications/Editor.app";
        spec.windows = {SimulatedWindowSpec{"Untitled", Rect{{10, 20}, {300, 200}}}};
        desktop->install(spec);
    }
};

TEST_F(SimulatedDesktopTest, LaunchStartsAProcessWithAppAndWindowsAndReusesIt) {
    installEditor();
    const auto pid = desktop->launch("local.demo.editor", {});
    ASSERT_TRUE(pid);
    const auto process = desktop->process(*pid);
    ASSERT_TRUE(process);
    EXPECT_EQ(process->startMicros, 1'800'000'000'000'000);
    EXPECT_EQ(desktop->frontmostPid(), pid);
    ASSERT_EQ(desktop->windows().size(), 1u);
    EXPECT_EQ(desktop->windows()[0].ownerPid, *pid);

    // Launching a running app reuses its process and pid.
    EXPECT_EQ(desktop->launch("local.demo.editor", {}), pid);
    // `newInstance` forces a second process; `activate = false` leaves the first one frontmost.
    const auto second = desktop->launch("local.demo.editor", {.activate = false, .newInstance = true});
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *pid);
    EXPECT_EQ(desktop->runningApps().size(), 2u);
    EXPECT_EQ(desktop->frontmostPid(), pid);
    // An uninstalled bundle id gives no pid.
    EXPECT_FALSE(desktop->launch("local.demo.missing", {}));
}

TEST_F(SimulatedDesktopTest, EndingAProcessRemovesItsAppAndWindowsAndNeverHandsItsPidOutAgain) {
    installEditor();
    const auto pid = *desktop->launch("local.demo.editor", {});
    EXPECT_TRUE(desktop->endProcess(pid));
    // Ending the same pid twice fails the second time.
    EXPECT_FALSE(desktop->endProcess(pid));
    EXPECT_FALSE(desktop->process(pid));
    EXPECT_TRUE(desktop->runningApps().empty());
    EXPECT_TRUE(desktop->windows().empty());
    EXPECT_FALSE(desktop->frontmostPid());
    // A later launch gets a new pid, never the ended one.
    EXPECT_NE(*desktop->launch("local.demo.editor", {}), pid);
}

// Worked example for the first case: idle time is uptime plus 30 minus the last-seen time, 7200 +
// 30 − 3600 = 3630 s; after a key press and 2.5 s, keys show 2.5 s idle while the mouse still
// shows 3632.5 s.
TEST(SimulatedDesktopIdleTest, IdleTimesComeFromTheInputLogOnTheClock) {
    // The person was last there an hour before the session began, or at the machine's start if it has
    // been up for less.
    const struct {
        const char* name;
        double uptime;
        double personLastAt;
    } cases[] = {
        {"up for two hours", 7200, 3600},
        {"up for 1000 s", 1000, 0},
        {"just started", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto clock = std::make_shared<FakeClock>(c.uptime);
        const auto desktop = std::make_shared<SimulatedDesktop>(clock);
        clock->advance(30);
        // With a 1000 s uptime, the last-seen time is the machine's start, so idle is 1030 s; with
        // uptime 0 it is 30 s.
        EXPECT_DOUBLE_EQ(desktop->secondsSinceLastEvent(EventType::keyDown), c.uptime + 30 - c.personLastAt);
        desktop->addUserEvent(EventType::keyDown);
        clock->advance(2.5);
        EXPECT_DOUBLE_EQ(desktop->secondsSinceLastEvent(EventType::keyDown), 2.5);
        EXPECT_DOUBLE_EQ(desktop->secondsSinceLastEvent(EventType::mouseMoved),
                         c.uptime + 32.5 - c.personLastAt);
        // A synthetic event is logged too, flagged as synthetic.
        desktop->recordInput(EventType::mouseMoved, true);
        // Only the two recorded events are entries; the initial last-seen time is not one.
        ASSERT_EQ(desktop->inputLog().size(), 2u);
        EXPECT_TRUE(desktop->inputLog()[1].synthetic);
    }
}

TEST_F(SimulatedDesktopTest, ALongSessionKeepsOnlyTheNewestRecordsAndNoDeadTrees) {
    installEditor();
    SimulatedAppSpec viewer;
    viewer.bundleId = "local.demo.viewer";
    viewer.name = "Viewer";
    viewer.bundlePath = "/Applications/Viewer.app";
    // The viewer claims the `x-demo` scheme so that each `openURL` below has an app to go to.
    viewer.urlSchemes = {"x-demo"};
    desktop->install(viewer);
    const std::size_t limit = RecentRecords<SimulatedInputEvent>::limit;
    // The loop runs limit + 1 times, so each log is one record over its cap.
    for (std::size_t index = 0; index <= limit; ++index) {
        desktop->recordInput(EventType::keyDown, true);
        ASSERT_TRUE(
            std::holds_alternative<std::int32_t>(desktop->openURL("x-demo:" + std::to_string(index), {})));
    }
    // The oldest record is dropped; the newest URL, "x-demo:" followed by the limit, is still
    // last.
    EXPECT_EQ(desktop->inputLog().size(), limit);
    ASSERT_EQ(desktop->openLog().size(), limit);
    EXPECT_EQ(desktop->openLog().back().what, "x-demo:" + std::to_string(limit));

    // An ended app's tree answers nothing and holds nothing.
    const auto pid = *desktop->launch("local.demo.editor", {});
    // The editor has one window, so child 0 of its root is that window.
    const auto window = desktop->accessibility().children(*desktop->accessibility().appRoot(pid)).at(0);
    ASSERT_TRUE(desktop->accessibility().attribute(window, "AXTitle"));
    desktop->endProcess(pid);
    // Ending the process kills its window node, and its attributes no longer answer.
    EXPECT_FALSE(desktop->accessibility().isAlive(window));
    EXPECT_FALSE(desktop->accessibility().attribute(window, "AXTitle"));
}

// A host serves one desktop for as long as it runs, while its apps are quit and opened again and their
// sheets come and go: what has gone leaves nothing behind but the knowledge that it is gone.
TEST(SimulatedDesktopLifetimeTest, WhatHasGoneLeavesTheHeldStateBounded) {
    namespace Demo = DemoDesktop;
    namespace DemoApps = TestSupport::DemoApps;
    using DemoApps::pidOf;
    // `cycle` makes something come and go and returns an element that went, so the test can check
    // it stays gone.
    struct Case {
        const char* name;
        // Makes something come and go; answers an element that went.
        std::function<SimulatedNodeId(SimulatedDesktop&)> cycle;
    };
    const std::vector<Case> cases = {
        {"the calculator quit and opened again",
         [](SimulatedDesktop& desktop) {
             // The display is looked up before the calculator quits, so it belongs to the ended
             // process.
             const SimulatedNodeId display =
                 DemoApps::element(desktop, Demo::calculatorBundleId, DemoAppTrees::calculatorDisplay);
             EXPECT_TRUE(desktop.endProcess(pidOf(desktop, Demo::calculatorBundleId)));
             EXPECT_TRUE(desktop.launch(Demo::calculatorBundleId, {}));
             return display;
         }},
        {"the editor's export sheet opened and cancelled",
         [](SimulatedDesktop& desktop) {
             SimulatedAccessibility& ax = desktop.accessibility();
             const SimulatedNodeId pdf = DemoApps::titled(desktop, Demo::textEditorBundleId, "PDF…");
             // Pressing the "PDF…" item opens the editor's export sheet, whose Cancel button then
             // closes it.
             EXPECT_EQ(ax.perform(pdf, AXAction::press), AXError::success);
             const SimulatedNodeId sheet =
                 DemoApps::element(desktop, Demo::textEditorBundleId, DemoAppTrees::editorExportSheet);
             for (const SimulatedNodeId child : ax.children(sheet)) {
                 const auto title = ax.attribute(child, AXAttribute::title);
                 if (title && title->asText() && *title->asText() == "Cancel") {
                     EXPECT_EQ(ax.perform(child, AXAction::press), AXError::success);
                 }
             }
             EXPECT_FALSE(ax.isAlive(sheet));
             return sheet;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto clock = std::make_shared<FakeClock>();
        const auto desktop = Demo::make(clock);
        SimulatedAccessibility& ax = desktop->accessibility();
        // Only the first cycle's element is kept; its handle must still read as gone after 100
        // more cycles.
        const AXHandle gone = ax.handle(c.cycle(*desktop));
        clock->advance(1);
        // The baseline is taken after one cycle, so the test requires no growth across repeated
        // cycles rather than none from the first.
        const std::size_t nodes = ax.nodeSlotCount();
        const std::size_t processes = desktop->processes().size();
        for (int round = 0; round < 100; ++round) {
            c.cycle(*desktop);
            clock->advance(1);
        }
        // Node slots and process records must match the baseline exactly after 100 rounds.
        EXPECT_EQ(ax.nodeSlotCount(), nodes);
        EXPECT_EQ(desktop->processes().size(), processes);
        AXValue role;
        EXPECT_EQ(ax.copyAttributeValue(gone, AXAttribute::role, role), AXError::invalidUIElement)
            << "an element that went long ago is still known to be gone";
    }
}

TEST_F(SimulatedDesktopTest, ServicesListAppsAndWindowsThroughThePlatformInterfaces) {
    installEditor();
    const auto pid = *desktop->launch("local.demo.editor", {});
    // This window is left out of the on-screen-only list below, unlike the editor's "Untitled"
    // window.
    const auto hidden = desktop->addWindow(SimulatedWindow{0, pid, "Hidden", {}, 0, 1.0, false});
    const Services services = Platform::simulatedServices(desktop);

    const auto apps = services.workspace->runningApplications();
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].pid, pid);
    EXPECT_EQ(apps[0].bundleId, "local.demo.editor");
    EXPECT_TRUE(apps[0].isActive);
    // The workspace gives the same identity whether an app is found by listing or by pid.
    EXPECT_EQ(services.workspace->applicationForPid(pid)->identity, apps[0].identity);
    // A pid that no process has gives no application.
    EXPECT_FALSE(services.workspace->applicationForPid(pid + 100));
    EXPECT_TRUE(services.workspace->applicationPath("local.demo.editor"));
    EXPECT_FALSE(services.workspace->applicationPath("local.demo.other"));

    // The full list holds both windows, the on-screen list only the editor's own.
    EXPECT_EQ(services.windowServer->windowList(WindowListOption::all)->size(), 2u);
    const auto shown = *services.windowServer->windowList(WindowListOption::onScreenOnly);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].windowId, hidden);
    EXPECT_EQ(shown[0].ownerName, "Editor");
}

// The app, its process and its windows are up at once; its tree only after the scripted delay, and
// never for a process that ended or restarted before then. The open command starts apps the same way.
TEST_F(SimulatedDesktopTest, AnAppsTreeComesUpAfterItsScriptedDelay) {
    // The tree arrives one second after launch, while the app, process and window exist at once.
    installEditor(1.0);
    const Services services = Platform::simulatedServices(desktop);
    const auto pid = *desktop->launch("local.demo.editor", {});
    EXPECT_EQ(desktop->runningApps().size(), 1u);
    EXPECT_EQ(desktop->windows().size(), 1u);
    EXPECT_FALSE(desktop->accessibility().appRoot(pid));
    // At 0.999 s the tree is not up yet; the next 0.001 s reaches exactly 1.0 s and brings it up.
    clock->advance(0.999);
    EXPECT_FALSE(desktop->accessibility().appRoot(pid));
    clock->advance(0.001);
    const auto root = desktop->accessibility().appRoot(pid);
    ASSERT_TRUE(root);
    EXPECT_EQ(desktop->accessibility().children(*root).size(), 1u);

    // Both are launched as new instances so each has its own pending tree.
    const auto ended = *desktop->launch("local.demo.editor", {.newInstance = true});
    const auto restarted = *desktop->launch("local.demo.editor", {.newInstance = true});
    EXPECT_TRUE(desktop->endProcess(ended));
    EXPECT_TRUE(desktop->restartProcess(restarted));
    // One second passes, yet neither gets a tree: the ended process is gone and the restarted one
    // lost its pending tree.
    clock->advance(1);
    EXPECT_FALSE(desktop->accessibility().appRoot(ended));
    EXPECT_FALSE(desktop->accessibility().appRoot(restarted));

    const CommandRunner::Outcome opened =
        services.commandRunner->runDiscardingOutput("/usr/bin/open", {"-n", "-b", "local.demo.editor"}, 5);
    EXPECT_EQ(opened, (CommandRunner::Outcome{CommandRunner::Outcome::Kind::exited, 0}));
    // The newest process is taken to be the last running app, the one `open -n` just started.
    const auto byOpen = desktop->runningApps().back().pid;
    EXPECT_FALSE(desktop->accessibility().appRoot(byOpen));
    clock->advance(1);
    EXPECT_TRUE(desktop->accessibility().appRoot(byOpen));
}

// The workspace opens application bundles only: it answers at once with the app (started or reused),
// or with its own error for any other path, and nothing else runs.
TEST_F(SimulatedDesktopTest, TheWorkspaceOpensApplicationBundlesOnly) {
    installEditor();
    const Services services = Platform::simulatedServices(desktop);
    // The callback must be called exactly once before `openApplication` returns; `answers` catches
    // a missing or repeated call.
    const auto open = [&](const std::string& path, bool activates) {
        std::optional<RunningApplication> app;
        std::optional<LaunchFailure> error;
        int answers = 0;
        services.workspace->openApplication(path, activates, [&](auto a, auto e) {
            app = std::move(a);
            error = std::move(e);
            ++answers;
        });
        EXPECT_EQ(answers, 1) << path;
        return std::pair{app, error};
    };
    EXPECT_EQ(services.workspace->applicationPath("local.demo.editor"), "/Applications/Editor.app");
    const auto [started, none] = open("/Applications/Editor.app", false);
    ASSERT_TRUE(started);
    EXPECT_FALSE(none);
    EXPECT_EQ(started->bundleId, "local.demo.editor");
    // Opened with `activates` false, the app starts but does not become active.
    EXPECT_FALSE(started->isActive);
    const auto [reused, stillNone] = open("/Applications/Editor.app", true);
    ASSERT_TRUE(reused);
    // Opening the same bundle again reuses the process and, with `activates` true, makes it
    // active.
    EXPECT_EQ(reused->pid, started->pid);
    EXPECT_TRUE(reused->isActive);

    const std::size_t processes = desktop->processes().size();
    // A path inside a bundle, a plain folder and an uninstalled bundle all get the same
    // not-a-bundle error.
    for (const std::string path : {"/Applications/Editor.app/Contents", "/tmp", "/Applications/Other.app"}) {
        const auto [app, error] = open(path, true);
        EXPECT_FALSE(app);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->description, "The file \"" + path + "\" is not an application bundle.");
    }
    // No failed open started a process.
    EXPECT_EQ(desktop->processes().size(), processes);
}

// However an app comes to the front, its windows come up above every other app's, in the order they
// stood among themselves; a click on one of its windows puts that one on top. So a click aimed at the
// front app lands in it, and the window server lists what the accessibility layer hit-tests first.
TEST_F(SimulatedDesktopTest, EveryWayOfActivatingAnAppRaisesItsWindowsInTheirOwnOrder) {
    SimulatedAppSpec editor;
    editor.bundleId = "local.demo.editor";
    editor.name = "Editor";
    editor.bundlePath = "/Applications/Editor.app";
    editor.windows = {{"Back", {{0, 0}, {300, 200}}}, {"Front", {{200, 0}, {300, 200}}}};
    // Adds a 60 by 30 button at (20, 40) inside the "Back" window, the first child of the root;
    // (50, 50) lies in it.
    editor.onLaunch = [](SimulatedDesktop& owner, std::int32_t pid) {
        SimulatedAccessibility& ax = owner.accessibility();
        const SimulatedNodeId back = ax.children(*ax.appRoot(pid)).front();
        ax.setFrame(ax.addNode(back, "AXButton"), {{20, 40}, {60, 30}});
    };
    // The viewer copies the editor spec and then overrides it; the hook is cleared so the viewer's
    // one window gets no button.
    SimulatedAppSpec viewer = editor;
    viewer.bundleId = "local.demo.viewer";
    viewer.name = "Viewer";
    viewer.bundlePath = "/Applications/Viewer.app";
    viewer.windows = {{"Viewer", {{10, 30}, {400, 400}}}};
    viewer.onLaunch = nullptr;
    desktop->install(editor);
    desktop->install(viewer);
    const Services services = Platform::simulatedServices(desktop);

    struct Case {
        const char* name;
        std::function<void(std::int32_t editorPid)> activate;
        std::vector<std::string> order; // front to back
    };
    // The first five ways raise the editor's windows in their own order, "Front" above "Back". The
    // click case raises "Back" instead.
    const Case cases[] = {
        {"activate", [&](std::int32_t pid) { desktop->activate(pid); }, {"Front", "Back", "Viewer"}},
        {"the app activation service",
         [&](std::int32_t pid) {
             services.appActivation->activate(*services.workspace->applicationForPid(pid));
         },
         {"Front", "Back", "Viewer"}},
        {"launching the running app",
         [&](std::int32_t) { desktop->launch("local.demo.editor", {}); },
         {"Front", "Back", "Viewer"}},
        {"the workspace opening it",
         [&](std::int32_t) {
             services.workspace->openApplication("/Applications/Editor.app", true, [](auto, auto) {});
         },
         {"Front", "Back", "Viewer"}},
        {"the open command",
         [&](std::int32_t) {
             services.commandRunner->runDiscardingOutput("/usr/bin/open", {"-a", "Editor"}, 5);
         },
         {"Front", "Back", "Viewer"}},
        {"a click on its back window",
         [&](std::int32_t) {
             // (5, 5) lies only in "Back": "Front" starts at x 200 and "Viewer" at y 30.
             for (const int type : {EventType::leftMouseDown, EventType::leftMouseUp}) {
                 InputEvent event;
                 event.type = type;
                 event.location = {5, 5};
                 SimulatedEventDelivery(*desktop).deliver(event, true);
             }
         },
         {"Back", "Front", "Viewer"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from nothing running, so earlier cases cannot affect the stacking.
        for (const SimulatedApp& app : desktop->runningApps()) {
            desktop->endProcess(app.pid);
        }
        const std::int32_t pid = *desktop->launch("local.demo.editor", {});
        desktop->launch("local.demo.viewer", {});
        // The viewer was launched last, so its window starts in front of both editor windows.
        ASSERT_EQ(desktop->windows().front().title, "Viewer");

        c.activate(pid);
        EXPECT_EQ(desktop->frontmostPid(), pid);
        std::vector<std::string> order;
        for (const SimulatedWindow& window : desktop->windows()) {
            order.push_back(window.title);
        }
        EXPECT_EQ(order, c.order);
        // Where the viewer overlaps the editor's back window, both the window list and the
        // accessibility layer now show the editor.
        const auto listed = *services.windowServer->windowList(WindowListOption::onScreenOnly);
        EXPECT_EQ(listed.front().ownerPid, pid);
        // (50, 50) is in both "Back" and "Viewer"; it hits the editor's button only if "Back" is
        // now above "Viewer".
        const auto hit = desktop->userInterface().hitTest(50, 50);
        ASSERT_TRUE(hit);
        EXPECT_EQ(desktop->userInterface().element(*hit)->role, "AXButton");
    }
}

} // namespace
} // namespace kestrio::Platform
