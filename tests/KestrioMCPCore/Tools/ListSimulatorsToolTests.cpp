/*
 * Tests ListSimulatorsTool, which runs the simulator command through the platform's command runner
 * to ask for booted devices as JSON. It flattens the device lists of every runtime into one array
 * of udid, name, os and state, taking os from runtimeDisplayName applied to the runtime key. A
 * non-zero exit status, or output that is not an object holding a devices object, gives a single
 * error object instead. The scripted command runner in TestPlatform records each call and answers
 * with a canned status and output.
 */
#include "KestrioMCPCore/Tools/ListSimulatorsTool.h"
#include "Platform/Posix/PosixCommandRunner.h"
#include "Platform/Simulated/DemoDesktop.h"
#include "Platform/Simulated/FakeClock.h"
#include "Platform/Simulated/SimulatedServices.h"
#include "Support/TestPlatform.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kestrio {
namespace {

using Strings = std::vector<std::string>;

class ListSimulatorsToolTest : public ::testing::Test {
protected:
    TestSupport::TestPlatform platform;

    Json::Value listSimulators() {
        return *Json::parseContainer(
            ListSimulatorsTool(ToolContext::forPlatform(platform.services())).call(Json::Value::object()));
    }
};

TEST_F(ListSimulatorsToolTest, FlattensTheDevicesOfEveryRuntime) {
    // Object entries are flattened, with missing or non-string fields as empty strings and unknown
    // keys dropped. Non-object entries, and runtimes whose value is not an array, are skipped.
    platform.commandRunner->answer(0, R"({"devices": {
        "com.apple.CoreSimulator.SimRuntime.iOS-17-5": [
            {"udid": "U1", "name": "Phone", "state": "Booted", "extra": 1},
            {"name": 5}
        ],
        "watchOS-10-0": [{"udid": "U2", "name": "Watch", "state": "Booted"}],
        "broken": [1, 2],
        "alsoBroken": {"udid": "U3"}
    }})");
    const Json::Value listed = listSimulators();
    const Json::Value expected = {
        {{"udid", "U1"}, {"name", "Phone"}, {"os", "iOS 17 5"}, {"state", "Booted"}},
        {{"udid", ""}, {"name", ""}, {"os", "iOS 17 5"}, {"state", ""}},
        {{"udid", "U2"}, {"name", "Watch"}, {"os", "watchOS 10 0"}, {"state", "Booted"}},
    };
    EXPECT_EQ(listed, expected);
    const auto recorded = platform.commandRunner->calls().back();
    // Only standard output is captured for parsing.
    EXPECT_EQ(recorded.arguments, (Strings{"simctl", "list", "devices", "booted", "-j"}));
    EXPECT_FALSE(recorded.captureStderr);

    platform.commandRunner->answer(0, R"({"devices": {}})");
    // An empty devices object is valid and lists nothing.
    EXPECT_EQ(listSimulators(), Json::Value::array());
}

TEST_F(ListSimulatorsToolTest, Errors) {
    platform.commandRunner->answer(69, "");
    // The exit status is quoted in the error text.
    EXPECT_EQ(listSimulators(), (Json::Value{{"error", "simctl failed (status 69); is Xcode installed?"}}));
    // Text that is not JSON, a top-level array, a missing devices key, a devices array and empty
    // output all count as unparseable.
    for (const char* output : {"not json", "[]", R"({"runtimes": {}})", R"({"devices": []})", ""}) {
        SCOPED_TRACE(output);
        platform.commandRunner->answer(0, output);
        EXPECT_EQ(listSimulators(), (Json::Value{{"error", "unparseable simctl output"}}));
    }
}

TEST(RuntimeDisplayName, TakesThePartAfterTheLastMarker) {
    // The key is cut after the last SimRuntime. marker and its hyphens become spaces. A key
    // without a marker keeps all its text, with hyphens replaced.
    EXPECT_EQ(ListSimulatorsTool::runtimeDisplayName("com.apple.CoreSimulator.SimRuntime.iOS-17-5"),
              "iOS 17 5");
    EXPECT_EQ(ListSimulatorsTool::runtimeDisplayName("a.SimRuntime.b.SimRuntime.tvOS-18"), "tvOS 18");
    EXPECT_EQ(ListSimulatorsTool::runtimeDisplayName("custom-runtime-key"), "custom runtime key");
}

TEST(ListSimulatorsToolWithoutXcode, AnswersItsFailureText) {
    // Runs only where the simulator command is absent, so the real runner cannot start it.
    if (std::filesystem::exists("/usr/bin/xcrun")) {
        GTEST_SKIP() << "this machine has the simulator command";
    }
    const Platform::Services realRunner{.commandRunner = std::make_shared<Platform::PosixCommandRunner>()};
    EXPECT_EQ(*Json::parseContainer(
                  ListSimulatorsTool(ToolContext::forPlatform(realRunner)).call(Json::Value::object())),
              (Json::Value{{"error", "simctl failed (status -1); is Xcode installed?"}}));
}

TEST(ListSimulatorsToolOnTheSimulatedDesktop, ListsTheBootedDevice) {
    // The demo desktop's simulated services answer with one booted phone.
    const auto desktop = Platform::DemoDesktop::make(std::make_shared<Platform::FakeClock>());
    const auto listed = *Json::parseContainer(
        ListSimulatorsTool(ToolContext::forPlatform(Platform::simulatedServices(desktop)))
            .call(Json::Value::object()));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["udid"], Platform::DemoDesktop::phoneUdid);
    EXPECT_EQ(listed[0]["os"], "iOS 17 5");
    EXPECT_EQ(listed[0]["state"], "Booted");
}

} // namespace
} // namespace kestrio
