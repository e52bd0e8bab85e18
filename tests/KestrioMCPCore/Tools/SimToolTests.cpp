/*
 * Tests SimTool, which checks an action and its arguments and turns them into an "xcrun simctl"
 * command line, reporting simctl's exit and trimmed output as JSON. Checks run in a fixed order,
 * and every refusal comes before the command runner is touched. The fixture builds a fresh tool
 * for each call over one TestPlatform, so recorded calls pile up across a test. Separate tests run
 * the tool with the real POSIX runner where xcrun is absent, and against the simulated desktop's
 * booted device.
 */
#include "KestrioMCPCore/Tools/SimTool.h"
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

// A well-formed upper-case UDID; the simulated desktop has no device with it, which the last test
// relies on.
constexpr const char* someUdid = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";

class SimToolTest : public ::testing::Test {
protected:
    TestSupport::TestPlatform platform;

    Json::Value sim(const Json::Value& arguments) {
        // The tool is rebuilt on every call, but the platform's runner is shared, so calls() holds
        // every command from the whole test in order.
        return *Json::parseContainer(SimTool(ToolContext::forPlatform(platform.services())).call(arguments));
    }
};

TEST_F(SimToolTest, RefusesBadArgumentsInOrderWithoutRunningAnything) {
    struct Case {
        Json::Value arguments;
        const char* error;
    };
    // The udid is checked before any action-specific argument, so launch without a bundleId still
    // reports invalid_udid. A UDID needs 8-4-4-4-12 hex digits with dashes: "Booted", a space in
    // place of the dashes and a non-hex "G" are refused. URLs need a scheme and may not begin with
    // "-". Appearance takes only lower-case values. The accepted bundle id below uses letters,
    // digits, dots, underscores and hyphens, while a space, a non-ASCII letter, a newline, empty
    // text and a leading "-" are refused. Action names are case-sensitive.
    const Case cases[] = {
        {Json::Value::object(), "missing_action"},
        {{{"action", 5}}, "missing_action"},
        {{{"action", "launch"}, {"udid", "not-a-uuid"}}, "invalid_udid"}, // the device check comes first
        {{{"action", "pbpaste"}, {"udid", "Booted"}}, "invalid_udid"},
        {{{"action", "pbpaste"}, {"udid", "0A1B2C3D4E5F607182 93A4B5C6D7E8F9"}}, "invalid_udid"},
        {{{"action", "pbpaste"}, {"udid", "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8FG"}}, "invalid_udid"},
        {{{"action", "openurl"}}, "missing_url"},
        {{{"action", "openurl"}, {"url", 7}}, "missing_url"},
        {{{"action", "openurl"}, {"url", "no scheme"}}, "invalid_url"},
        {{{"action", "openurl"}, {"url", "-h:x"}}, "invalid_url"},
        {{{"action", "appearance"}}, "missing_value"},
        {{{"action", "appearance"}, {"value", "Dark"}}, "invalid_value"},
        {{{"action", "launch"}}, "missing_bundleId"},
        {{{"action", "terminate"}, {"bundleId", "-flag"}}, "invalid_bundleId"},
        {{{"action", "launch"}, {"bundleId", "com.example app"}}, "invalid_bundleId"},
        {{{"action", "launch"}, {"bundleId", "com.ex\xC3\xA4mple"}}, "invalid_bundleId"},
        {{{"action", "launch"}, {"bundleId", ""}}, "invalid_bundleId"},
        {{{"action", "launch"}, {"bundleId", "a\nb"}}, "invalid_bundleId"},
        {{{"action", "reboot"}}, "unknown_action"},
        {{{"action", "Launch"}}, "unknown_action"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.dump());
        EXPECT_EQ(sim(c.arguments)["error"], c.error);
    }
    // Not one of the refused rows may have run a command.
    EXPECT_TRUE(platform.commandRunner->calls().empty());

    // Refusals carry the offending value and, where one applies, a howToFix hint, but no "ok"
    // field; an unknown action gets no hint.
    EXPECT_EQ(
        sim({{"action", "pbpaste"}, {"udid", "nope"}}),
        (Json::Value{
            {"error", "invalid_udid"},
            {"udid", "nope"},
            {"howToFix",
             "Pass a simulator UDID (from list_simulators) or omit udid to target the booted device."}}));
    EXPECT_EQ(sim({{"action", "appearance"}, {"value", "Dark"}}),
              (Json::Value{{"error", "invalid_value"},
                           {"value", "Dark"},
                           {"howToFix", "Pass \"dark\" or \"light\"."}}));
    EXPECT_EQ(sim({{"action", "reboot"}}), (Json::Value{{"error", "unknown_action"}, {"action", "reboot"}}));
}

TEST_F(SimToolTest, BuildsTheSimctlCommandLine) {
    struct Case {
        Json::Value arguments;
        Strings command;
    };
    // Lower-case hex is accepted as well and passed on as given, not upper-cased.
    const std::string lower = "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9";
    // An empty or non-string udid (here 42) falls back to "booted". statusbar ignores its value
    // and always sends the same fixed override. Keys an action does not use, such as url for
    // pbpaste, are ignored. A URL containing a space stays a single argument.
    const Case cases[] = {
        {{{"action", "openurl"}, {"url", "myapp://a b"}}, {"simctl", "openurl", "booted", "myapp://a b"}},
        {{{"action", "appearance"}, {"value", "dark"}, {"udid", ""}},
         {"simctl", "ui", "booted", "appearance", "dark"}},
        {{{"action", "statusbar"}, {"value", "ignored"}, {"udid", 42}},
         {"simctl", "status_bar", "booted", "override", "--time", "9:41", "--batteryState", "charged",
          "--batteryLevel", "100", "--cellularBars", "4", "--wifiBars", "3"}},
        {{{"action", "statusbar_clear"}, {"udid", someUdid}}, {"simctl", "status_bar", someUdid, "clear"}},
        {{{"action", "launch"}, {"bundleId", "9lives.app_x-y"}, {"udid", lower}},
         {"simctl", "launch", lower, "9lives.app_x-y"}},
        {{{"action", "terminate"}, {"bundleId", "com.example.App"}},
         {"simctl", "terminate", "booted", "com.example.App"}},
        {{{"action", "pbpaste"}, {"url", "unused"}}, {"simctl", "pbpaste", "booted"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.dump());
        sim(c.arguments);
        // back() is the command this row just ran, because commands from earlier rows are still
        // recorded.
        const auto recorded = platform.commandRunner->calls().back();
        EXPECT_EQ(recorded.executable, "/usr/bin/xcrun");
        EXPECT_EQ(recorded.arguments, c.command);
        EXPECT_TRUE(recorded.captureStderr);
    }
}

TEST_F(SimToolTest, ReportsSimctlsOwnOutcome) {
    // Exit 0 gives ok true and always includes "output", even when it is empty.
    platform.commandRunner->answer(0, "");
    EXPECT_EQ(sim({{"action", "pbpaste"}}),
              (Json::Value{{"ok", true}, {"action", "pbpaste"}, {"output", ""}}));
    platform.commandRunner->answer(0, "\n  copied text \n");
    EXPECT_EQ(sim({{"action", "pbpaste"}})["output"], "copied text");
    // A nonzero exit gives ok false with the trimmed output as "error"; unlike OpenTool, no status
    // is reported.
    platform.commandRunner->answer(2, "  No devices are booted.\n");
    EXPECT_EQ(sim({{"action", "pbpaste"}}),
              (Json::Value{{"ok", false}, {"action", "pbpaste"}, {"error", "No devices are booted."}}));
}

TEST(SimToolWithoutXcode, AnswersItsFailureText) {
    // Only meaningful where xcrun is absent, since it runs the real POSIX command runner.
    if (std::filesystem::exists("/usr/bin/xcrun")) {
        GTEST_SKIP() << "this machine has the simulator command";
    }
    const Platform::Services realRunner{.commandRunner = std::make_shared<Platform::PosixCommandRunner>()};
    // Where the command cannot run at all, the answer is a failure with empty error text.
    EXPECT_EQ(
        *Json::parseContainer(SimTool(ToolContext::forPlatform(realRunner)).call({{"action", "pbpaste"}})),
        (Json::Value{{"ok", false}, {"action", "pbpaste"}, {"error", ""}}));
}

TEST(SimToolOnTheSimulatedDesktop, DrivesTheBootedDevice) {
    const auto desktop = Platform::DemoDesktop::make(std::make_shared<Platform::FakeClock>());
    const SimTool tool(ToolContext::forPlatform(Platform::simulatedServices(desktop)));
    const auto run = [&tool](const Json::Value& arguments) {
        return *Json::parseContainer(tool.call(arguments));
    };
    EXPECT_EQ(run({{"action", "appearance"}, {"value", "dark"}})["ok"], true);
    // Naming the phone's UDID reaches the same device as leaving udid out, so both changes land on
    // it.
    EXPECT_EQ(run({{"action", "statusbar"}, {"udid", Platform::DemoDesktop::phoneUdid}})["ok"], true);
    EXPECT_EQ(run({{"action", "openurl"}, {"url", "myapp://settings"}})["ok"], true);
    const auto launched = run({{"action", "launch"}, {"bundleId", "local.kestrio.demo.mobile.notes"}});
    EXPECT_EQ(launched["ok"], true);
    // Launch output starts with the bundle id, a colon and a space, followed by text this test
    // does not pin down.
    EXPECT_TRUE(launched["output"].get<std::string>().starts_with("local.kestrio.demo.mobile.notes: "));
    EXPECT_EQ(run({{"action", "pbpaste"}})["output"], "Hello from the simulator");

    // The first device records every change made above: the appearance, the status-bar override,
    // the opened URL and the launched app.
    const auto device = desktop->devices().front();
    EXPECT_EQ(device.appearance, "dark");
    EXPECT_TRUE(device.statusBarOverridden);
    EXPECT_EQ(device.openedURLs, Strings{"myapp://settings"});
    EXPECT_EQ(device.runningBundleIds, Strings{"local.kestrio.demo.mobile.notes"});

    const auto unknownDevice = run({{"action", "pbpaste"}, {"udid", someUdid}});
    EXPECT_EQ(unknownDevice["ok"], false);
    // An unknown UDID passes the format check but fails at the device, with "Invalid device: "
    // followed by the UDID as the error.
    EXPECT_EQ(unknownDevice["error"], std::string("Invalid device: ") + someUdid);
    // Terminating an app that is not running fails.
    EXPECT_EQ(run({{"action", "terminate"}, {"bundleId", "local.kestrio.demo.mobile.weather"}})["ok"], false);
}

} // namespace
} // namespace kestrio
