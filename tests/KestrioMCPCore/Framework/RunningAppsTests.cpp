/*
 * Tests RunningApps and ListAppsTool against a SimulatedDesktop driven by a FakeClock. Each test
 * registers processes and running apps through the fixture helpers. It then reads
 * RunningApps::current, usablePid or windowOwnerPIDs, or calls the tool and parses its JSON reply.
 * Together the cases pin down the fallback name and bundle id, which listed pids are dropped, how
 * a Device Hub entry without a usable pid takes the pid of the one process owning its windows, and
 * how the listing is filtered and sorted. The fixture copies services from the desktop, so any
 * test that replaces the desktop must refresh services as well.
 */
#include "KestrioMCPCore/Apps/ListAppsTool.h"
#include "KestrioMCPCore/Apps/RunningApps.h"
#include "Platform/Simulated/FakeClock.h"
#include "Platform/Simulated/SimulatedDesktop.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

using Platform::ActivationPolicy;
using Platform::SimulatedApp;
using Platform::SimulatedWindow;

// Members initialise in declaration order, so desktop exists before services is copied from it.
class RunningAppsTest : public ::testing::Test {
protected:
    std::shared_ptr<Platform::SimulatedDesktop> desktop =
        std::make_shared<Platform::SimulatedDesktop>(std::make_shared<Platform::FakeClock>());
    Platform::Services services = desktop->services();

    // A running app whose process gets a real pid; the workspace lists it under `listedPid` when set.
    std::int32_t addApp(std::optional<std::string> bundleId, std::optional<std::string> name,
                        std::optional<std::int32_t> listedPid = std::nullopt,
                        ActivationPolicy policy = ActivationPolicy::regular) {
        // Each app gets its own simulated process, so the returned pid is real even when the
        // workspace entry lists 0 or -1 through listedPid.
        const std::int32_t pid = desktop->addProcess("/Applications/Some.app/Contents/MacOS/Some");
        desktop->addRunningApp(
            SimulatedApp{0, pid, listedPid, std::move(bundleId), std::move(name), policy, ""});
        return pid;
    }

    void addWindow(std::int32_t owner, bool onScreen = true) {
        // Only the owner pid and the on-screen flag vary between tests; every window gets the same
        // title.
        desktop->addWindow(SimulatedWindow{0, owner, "Window", {}, 0, 1.0, onScreen});
    }

    // Keeps the order RunningApps::current returns, so comparisons with these vectors check order
    // as well as membership.
    std::vector<std::int32_t> currentPids() {
        std::vector<std::int32_t> pids;
        for (const RunningApp& app : RunningApps::current(services)) {
            pids.push_back(app.pid);
        }
        return pids;
    }
};

// Neither a bundle id nor a name gives "" and "(unknown)". The two flags are true for the
// activated regular app and false for the accessory app that was never activated.
TEST_F(RunningAppsTest, RecordsCarryFallbacksPolicyAndActivity) {
    const auto editor = addApp("local.editor", "Editor");
    const auto helper = addApp(std::nullopt, std::nullopt, std::nullopt, ActivationPolicy::accessory);
    desktop->activate(editor);
    const auto apps = RunningApps::current(services);
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0], (RunningApp{editor, "local.editor", "Editor", true, true}));
    EXPECT_EQ(apps[1], (RunningApp{helper, "", "(unknown)", false, false}));
}

TEST_F(RunningAppsTest, AppsWithoutAUsablePidAreLeftOut) {
    const auto kept = addApp("local.kept", "Kept");
    // Listed pids of 0 and -1 are both unusable, so only the first app is reported, even though
    // all three processes exist.
    addApp("local.zero", "Zero", 0);
    addApp("local.negative", "Negative", -1);
    EXPECT_EQ(currentPids(), std::vector<std::int32_t>{kept});
    // The indexes assume the workspace lists apps in the order they were added: [1] is the zero
    // pid and [2] the negative one.
    const auto listed = services.workspace->runningApplications();
    EXPECT_EQ(RunningApps::usablePid(services, listed[1]), std::nullopt);
    EXPECT_EQ(RunningApps::usablePid(services, listed[2]), std::nullopt);
}

// Device Hub is matched by bundle id or by name, ignoring case. Its listed pid of -1 is replaced
// by the pid of its window owner.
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts on a fresh desktop, with services refreshed to match, so apps from
        // earlier cases cannot add owners or entries.
        desktop = std::make_shared<Platform::SimulatedDesktop>(std::make_shared<Platform::FakeClock>());
        services = desktop->services();
        const auto owner = addApp(c.bundleId, c.appName, -1);
        addWindow(owner, false); // off-screen windows count too
        EXPECT_EQ(currentPids(), std::vector<std::int32_t>{owner});
    }
}

// Both scenarios leave the hub out. In the first, no window owner exists. In the second, two
// owners carry the hub's bundle id, so there is no single owner to borrow from.
TEST_F(RunningAppsTest, DeviceHubWithoutOneMatchingOwnerIsLeftOut) {
    // No windows at all.
    addApp("com.apple.dt.Devices", "Device Hub", -1);
    EXPECT_TRUE(currentPids().empty());

    // Windows of two processes that both carry its bundle id.
    const auto first = addApp("com.apple.dt.Devices", "Device Hub", 0);
    const auto second = addApp("com.apple.dt.Devices", "Device Hub", 0);
    addWindow(first);
    addWindow(second);
    EXPECT_TRUE(currentPids().empty());
}

// A window whose owner has no app and a window of an unrelated app are not candidates. The regular
// app keeps its own pid, and the hub takes its own window owner's pid, in insertion order.
TEST_F(RunningAppsTest, DeviceHubIgnoresWindowsOfUnrelatedProcesses) {
    const auto other = addApp("local.other", "Other");
    const auto hub = addApp("com.apple.dt.Devices", "Device Hub", -1);
    addWindow(other);
    addWindow(hub);
    desktop->addWindow(SimulatedWindow{0, 999999, "No app", {}, 0, 1.0, true}); // owner without an app
    EXPECT_EQ(currentPids(), (std::vector<std::int32_t>{other, hub}));
}

// Passing true keeps only owners of on-screen windows, and false keeps owners of all windows.
// Default-constructed Services gives an empty set.
TEST_F(RunningAppsTest, WindowOwnersOnScreenOrAll) {
    const auto shown = addApp("local.shown", "Shown");
    const auto hidden = addApp("local.hidden", "Hidden");
    addWindow(shown);
    addWindow(hidden, false);
    EXPECT_EQ(RunningApps::windowOwnerPIDs(services, true), std::set<std::int32_t>{shown});
    EXPECT_EQ(RunningApps::windowOwnerPIDs(services, false), (std::set<std::int32_t>{shown, hidden}));
    EXPECT_TRUE(RunningApps::windowOwnerPIDs(Platform::Services{}, false).empty());
}

// Only regular-policy apps are listed, sorted by displayed name with a case-sensitive order. That
// puts "(unknown)" first, "Twin" before "Zebra" and "Zebra" before "apple". The two "Twin" apps
// keep their insertion order. Only the activated app is frontmost, and an empty bundle id stays
// "".
TEST_F(RunningAppsTest, ListingShowsRegularAppsSortedByNameStably) {
    const auto zebra = addApp("local.zebra", "Zebra");
    const auto apple = addApp("local.apple", "apple");
    const auto first = addApp("local.twin.one", "Twin");
    addApp("local.helper", "Aaa Helper", std::nullopt, ActivationPolicy::accessory);
    const auto second = addApp("local.twin.two", "Twin");
    const auto nameless = addApp("", std::nullopt);
    desktop->activate(apple);

    // The tool takes an empty JSON object and returns text, which is parsed back so it can be
    // compared with a JSON array.
    const ListAppsTool tool(services);
    const auto listed = Json::parseContainer(tool.call(Json::Value::object()));
    ASSERT_TRUE(listed);
    const Json::Value expected = {
        {{"pid", nameless}, {"name", "(unknown)"}, {"bundleId", ""}, {"frontmost", false}},
        {{"pid", first}, {"name", "Twin"}, {"bundleId", "local.twin.one"}, {"frontmost", false}},
        {{"pid", second}, {"name", "Twin"}, {"bundleId", "local.twin.two"}, {"frontmost", false}},
        {{"pid", zebra}, {"name", "Zebra"}, {"bundleId", "local.zebra"}, {"frontmost", false}},
        {{"pid", apple}, {"name", "apple"}, {"bundleId", "local.apple"}, {"frontmost", true}},
    };
    EXPECT_EQ(*listed, expected);
}

// The test treats the first two names as canonically equivalent. They compare equal, so the stable
// sort keeps their insertion order, and the name with an extra trailing letter sorts after both.
TEST_F(RunningAppsTest, ListingComparesCanonicallyEquivalentNamesAsEqual) {
    const auto decomposed = addApp("local.one", "Caf" "e\xCC\x81");
    const auto precomposed = addApp("local.two", "Caf\xC3\xA9");
    const auto later = addApp("local.three", "Caf\xC3\xA9s");
    const auto listed = *Json::parseContainer(ListAppsTool(services).call(Json::Value::object()));
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0]["pid"], decomposed);
    EXPECT_EQ(listed[1]["pid"], precomposed);
    EXPECT_EQ(listed[2]["pid"], later);
}

// An accessory-only desktop and a default-constructed Services both list as an empty JSON array,
// not as null or an error.
TEST_F(RunningAppsTest, ListingWithoutRegularAppsIsAnEmptyArray) {
    addApp("local.helper", "Helper", std::nullopt, ActivationPolicy::accessory);
    EXPECT_EQ(Json::parseContainer(ListAppsTool(services).call(Json::Value::object())), Json::Value::array());
    EXPECT_EQ(Json::parseContainer(ListAppsTool(Platform::Services{}).call(Json::Value::object())),
              Json::Value::array());
}

} // namespace
} // namespace kestrio
