/*
 * Checks RunningApps over the simulated desktop built by RunningAppsTest. Records list each app
 * with its pid, bundle id, name and two flags, with missing bundle ids and names falling back to
 * "" and "(unknown)". Apps whose pid is zero or negative are dropped, while the Device Hub, even
 * with an unusable pid of its own, is listed under the pid of the one process owning its windows
 * and dropped when there is none or more than one. windowOwnerPIDs gathers the pids that own
 * windows, on-screen only or all.
 */
#include "KestrioMCPCore/Apps/RunningApps.h"
#include "Support/RunningAppsFixture.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

using Platform::ActivationPolicy;
using Platform::SimulatedWindow;
using TestSupport::RunningAppsTest;

TEST_F(RunningAppsTest, RecordsCarryFallbacksPolicyAndActivity) {
    const auto editor = addApp("local.editor", "Editor");
    const auto helper = addApp(std::nullopt, std::nullopt, std::nullopt, ActivationPolicy::accessory);
    desktop->activate(editor);
    const auto apps = RunningApps::current(services);
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0], (RunningApp{editor, "local.editor", "Editor", true, true}));
    // The accessory app that was never activated has both flags clear, where the activated editor
    // has both set.
    EXPECT_EQ(apps[1], (RunningApp{helper, "", "(unknown)", false, false}));
}

TEST_F(RunningAppsTest, AppsWithoutAUsablePidAreLeftOut) {
    const auto kept = addApp("local.kept", "Kept");
    addApp("local.zero", "Zero", 0);
    addApp("local.negative", "Negative", -1);
    // Only the positive pid survives; the zero and -1 entries are still in the workspace list, at
    // indices 1 and 2 in the order they were added, and usablePid rejects both.
    EXPECT_EQ(currentPids(), std::vector<std::int32_t>{kept});
    const auto listed = services.workspace->runningApplications();
    EXPECT_EQ(RunningApps::usablePid(services, listed[1]), std::nullopt);
    EXPECT_EQ(RunningApps::usablePid(services, listed[2]), std::nullopt);
}

TEST_F(RunningAppsTest, DeviceHubTakesThePidOfItsWindowOwner) {
    struct Case {
        const char* name;
        std::optional<std::string> bundleId;
        std::optional<std::string> appName;
    };
    const Case cases[] = {
        {"by bundle id", "com.apple.dt.Devices", std::nullopt},
        {"by bundle id in other case", "COM.APPLE.DT.devices", std::nullopt},
        {"by name in capitals", std::nullopt, "DEVICE HUB"},
    };
    // Each case gets a fresh desktop so earlier apps and windows cannot supply an owner; the hub
    // reports pid -1 and is found by bundle id or name regardless of case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        desktop = std::make_shared<Platform::SimulatedDesktop>(std::make_shared<Platform::FakeClock>());
        services = Platform::simulatedServices(desktop);
        const auto owner = addApp(c.bundleId, c.appName, -1);
        addWindow(owner, false); // off-screen windows count too
        EXPECT_EQ(currentPids(), std::vector<std::int32_t>{owner});
    }
}

TEST_F(RunningAppsTest, DeviceHubWithoutOneMatchingOwnerIsLeftOut) {
    // No windows at all.
    addApp("com.apple.dt.Devices", "Device Hub", -1);
    EXPECT_TRUE(currentPids().empty());

    // Windows of two processes that both carry its bundle id.
    const auto first = addApp("com.apple.dt.Devices", "Device Hub", 0);
    // Two candidate owners make the match ambiguous, so no Device Hub is listed at all, and the
    // pid-0 entries themselves are not usable either.
    const auto second = addApp("com.apple.dt.Devices", "Device Hub", 0);
    addWindow(first);
    addWindow(second);
    EXPECT_TRUE(currentPids().empty());
}

TEST_F(RunningAppsTest, DeviceHubIgnoresWindowsOfUnrelatedProcesses) {
    const auto other = addApp("local.other", "Other");
    const auto hub = addApp("com.apple.dt.Devices", "Device Hub", -1);
    addWindow(other);
    addWindow(hub);
    // A window whose owner pid has no running app is ignored, and the result here keeps the order
    // in which the apps were added.
    desktop->addWindow(SimulatedWindow{0, 999999, "No app", {}, 0, 1.0, true}); // owner without an app
    EXPECT_EQ(currentPids(), (std::vector<std::int32_t>{other, hub}));
}

TEST_F(RunningAppsTest, WindowOwnersOnScreenOrAll) {
    const auto shown = addApp("local.shown", "Shown");
    const auto hidden = addApp("local.hidden", "Hidden");
    addWindow(shown);
    addWindow(hidden, false);
    EXPECT_EQ(RunningApps::windowOwnerPIDs(services, true), std::set<std::int32_t>{shown});
    EXPECT_EQ(RunningApps::windowOwnerPIDs(services, false), (std::set<std::int32_t>{shown, hidden}));
    // A default-constructed Services yields an empty set.
    EXPECT_TRUE(RunningApps::windowOwnerPIDs(Platform::Services{}, false).empty());
}

} // namespace
} // namespace kestrio
