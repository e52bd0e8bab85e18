/*
 * Tests the accessibility view of a simulated desktop: apps' windows as elements, hit testing,
 * focus and what happens to elements when processes end or restart. `SetUp` installs one Notes app
 * with two windows. That app accepts documents and has a launch hook that tags its root element.
 * `windowTitles` reads titles through the AX-style API that callers of the platform layer use. The
 * member order builds the clock, then the desktop on that clock, then the services on that
 * desktop.
 */
#include "Platform/Simulated/FakeClock.h"
#include "Platform/Simulated/SimulatedAccessibility.h"
#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedServices.h"

#include <gtest/gtest.h>

using namespace kestrio;
using Platform::AXError;
using Platform::AXValue;
using Platform::ProcessSignalProbe;

namespace {

class SimulatedDesktopAccessibilityTest : public ::testing::Test {
protected:
    // Installing only records the app; nothing runs until a test launches or opens it.
    void SetUp() override {
        Platform::SimulatedAppSpec notes;
        notes.bundleId = "local.test.notes";
        notes.name = "Notes";
        notes.bundlePath = "/Applications/Notes.app";
        notes.windows = {{"First", {{0, 0}, {400, 300}}}, {"Second", {{500, 0}, {400, 300}}}};
        notes.opensDocuments = true;
        // The hook runs at launch with the new pid; the first test reads the "hooked" identifier
        // to show it ran once the root existed.
        notes.onLaunch = [](Platform::SimulatedDesktop& desktop, std::int32_t pid) {
            const auto root = *desktop.accessibility().appRoot(pid);
            desktop.accessibility().setAttribute(root, "AXIdentifier", AXValue::ofText("hooked"));
        };
        desktop->install(notes);
    }

    // Gives an empty list when the app has no readable `AXWindows`; otherwise each entry is
    // assumed to be an element with a text title, since the values are dereferenced unchecked.
    std::vector<std::string> windowTitles(std::int32_t pid) const {
        std::vector<std::string> titles;
        AXValue windows;
        if (ax().copyAttributeValue(ax().createApplication(pid), "AXWindows", windows) != AXError::success) {
            return titles;
        }
        for (const AXValue& window : *windows.asArray()) {
            AXValue title;
            ax().copyAttributeValue(*window.asElement(), "AXTitle", title);
            titles.push_back(*title.asText());
        }
        return titles;
    }

    Platform::SimulatedAccessibility& ax() const { return desktop->accessibility(); }

    // Members initialize in declaration order, so the clock must come before the desktop and the
    // desktop before the services that use it.
    std::shared_ptr<Platform::FakeClock> clock = std::make_shared<Platform::FakeClock>();
    std::shared_ptr<Platform::SimulatedDesktop> desktop = std::make_shared<Platform::SimulatedDesktop>(clock);
    Platform::Services services = Platform::simulatedServices(desktop);
};

TEST_F(SimulatedDesktopAccessibilityTest, LaunchedAppsHaveTheirWindowsAsElements) {
    // The services hand out the desktop's own accessibility object, not a copy.
    ASSERT_EQ(services.accessibility.get(), &ax());
    const auto pid = desktop->launch("local.test.notes", {});
    ASSERT_TRUE(pid);
    EXPECT_EQ(windowTitles(*pid), (std::vector<std::string>{"First", "Second"}));
    EXPECT_EQ(*ax().attribute(*ax().appRoot(*pid), "AXIdentifier")->asText(), "hooked");
    // The frontmost app is the session's focus, and its windows answer hit tests.
    EXPECT_EQ(desktop->userInterface().focusedApplication(), pid);
    // "First" spans x 0–400 and "Second" x 500–900, so the point (600, 10) lies only in "Second".
    const auto hit = desktop->userInterface().hitTest(600, 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(*ax().attribute(*hit, "AXTitle")->asText(), "Second");
}

TEST_F(SimulatedDesktopAccessibilityTest, OpenedDocumentsComeUpAsFrontWindows) {
    const auto spec = *desktop->installedApp("local.test.notes");
    // Opening a document starts the app and reports its pid in the variant.
    const auto opened = desktop->openWith(spec, std::string("/tmp/list.txt"), {});
    ASSERT_TRUE(std::holds_alternative<std::int32_t>(opened));
    const std::int32_t pid = std::get<std::int32_t>(opened);
    EXPECT_EQ(windowTitles(pid), (std::vector<std::string>{"list.txt", "First", "Second"}));
    ASSERT_TRUE(
        std::holds_alternative<std::int32_t>(desktop->openWith(spec, std::string("/tmp/more.txt"), {})));
    // Each opened document adds a window in front, so the newest document's title comes first.
    EXPECT_EQ(windowTitles(pid), (std::vector<std::string>{"more.txt", "list.txt", "First", "Second"}));
}

TEST_F(SimulatedDesktopAccessibilityTest, EndedAndRestartedProcesses) {
    const std::int32_t pid = *desktop->launch("local.test.notes", {});
    const auto probe = services.processProbe;
    const auto started = probe->startTimeMicros(pid);
    ASSERT_TRUE(started);
    EXPECT_EQ(probe->signalProbe(pid), ProcessSignalProbe::delivered);

    // A handle to the first window is kept across the restart so the test can show it goes stale.
    const auto oldWindow = ax().handle(ax().children(*ax().appRoot(pid)).front());
    ASSERT_TRUE(desktop->restartProcess(pid));
    const auto restarted = probe->startTimeMicros(pid);
    ASSERT_TRUE(restarted);
    EXPECT_GT(*restarted, *started);
    AXValue role;
    // After a restart, old elements report `invalidUIElement`, while new windows with the same
    // titles are built.
    EXPECT_EQ(ax().copyAttributeValue(oldWindow, "AXRole", role), AXError::invalidUIElement);
    EXPECT_EQ(windowTitles(pid), (std::vector<std::string>{"First", "Second"}));

    // Once ended, the process cannot be restarted, its app element cannot complete requests, focus
    // is cleared and the probe no longer finds it.
    ASSERT_TRUE(desktop->endProcess(pid));
    EXPECT_FALSE(desktop->restartProcess(pid));
    EXPECT_EQ(ax().copyAttributeValue(ax().createApplication(pid), "AXRole", role), AXError::cannotComplete);
    EXPECT_FALSE(desktop->userInterface().focusedApplication());
    EXPECT_EQ(probe->signalProbe(pid), ProcessSignalProbe::noSuchProcess);
    EXPECT_FALSE(probe->startTimeMicros(pid));
    EXPECT_EQ(probe->signalProbe(123456), ProcessSignalProbe::noSuchProcess);
    // Pid 0 is reported as invalid rather than missing.
    EXPECT_EQ(probe->signalProbe(0), ProcessSignalProbe::invalidPid);
}

TEST_F(SimulatedDesktopAccessibilityTest, ActivationMovesTheSessionFocus) {
    const std::int32_t first = *desktop->launch("local.test.notes", {});
    // A second instance launched with `newInstance` takes the focus from the first.
    const std::int32_t second = *desktop->launch("local.test.notes", {.newInstance = true});
    EXPECT_EQ(desktop->userInterface().focusedApplication(), second);
    ASSERT_TRUE(desktop->activate(first));
    EXPECT_EQ(desktop->userInterface().focusedApplication(), first);
    AXValue focusedApp;
    ASSERT_EQ(ax().copyAttributeValue(ax().createSystemWide(), "AXFocusedApplication", focusedApp),
              AXError::success);
    // The system-wide focused application matches a fresh element for the first app, compared with
    // `equal` rather than by identity.
    EXPECT_TRUE(ax().equal(*focusedApp.asElement(), ax().createApplication(first)));
}

} // namespace
