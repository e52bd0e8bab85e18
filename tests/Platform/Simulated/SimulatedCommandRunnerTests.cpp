/*
 * Tests how the simulated command runner answers `/usr/bin/open` and `xcrun simctl` by changing a
 * demo desktop, without running real programs. Each test checks the result through the desktop's
 * running apps, frontmost pid, windows, open log and devices. The fixture's helpers build the
 * command lines and read that state back. The cases cover launching and reusing apps, failure
 * messages, refusal of arguments containing NUL or non-absolute executables, JSON device lists,
 * screenshots that need a real file system, and handing any other program to the machine's runner
 * when one is given.
 */
#include "Platform/Imaging/ImageFileCodec.h"
#include "Platform/Posix/PosixFileSystem.h"
#include "Platform/Simulated/DemoDesktop.h"
#include "Platform/Simulated/FakeClock.h"
#include "Platform/Simulated/SimulatedCommandRunner.h"
#include "Platform/Simulated/SimulatedServices.h"
#include "Support/FakeCommandRunner.h"
#include "Support/TemporaryFolder.h"
#include "Json/Json.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace kestrio::Platform {
namespace {

using Strings = std::vector<std::string>;

// gtest builds a new fixture for every test, so each test starts from a fresh demo desktop with
// nothing running.
class SimulatedCommandRunnerTest : public ::testing::Test {
protected:
    std::shared_ptr<SimulatedDesktop> desktop = DemoDesktop::make(std::make_shared<FakeClock>());
    // The runner shares this desktop, so every command it answers changes state the assertions
    // then read.
    std::shared_ptr<CommandRunner> runner = Platform::simulatedServices(desktop).commandRunner;

    // Passing true makes failure messages show up in `data`; the failure test checks that the same
    // call with false leaves `data` empty.
    CommandRunner::Captured open(const Strings& arguments) {
        return runner->runCapturing("/usr/bin/open", arguments, true, 30);
    }
    // Taken by value so that putting "simctl" in front does not change the caller's vector; the
    // program actually run is `xcrun`.
    CommandRunner::Captured simctl(Strings arguments) {
        arguments.insert(arguments.begin(), "simctl");
        return runner->runCapturing("/usr/bin/xcrun", arguments, true, 30);
    }
    // Apps with no bundle id never count, since an empty optional never equals a string.
    std::size_t instancesOf(const std::string& bundleId) {
        std::size_t count = 0;
        for (const SimulatedApp& app : desktop->runningApps()) {
            count += app.bundleId == bundleId ? 1 : 0;
        }
        return count;
    }
    // Precondition: some app is frontmost and known to the desktop, because both lookups are
    // dereferenced unchecked; a frontmost app without a bundle id gives "".
    std::string frontmostBundle() {
        return desktop->appForPid(*desktop->frontmostPid())->bundleId.value_or("");
    }
};

TEST_F(SimulatedCommandRunnerTest, OpenLaunchesReusesOrStartsAnotherInstance) {
    EXPECT_EQ(instancesOf(DemoDesktop::settingsBundleId), 0u);
    // The lowercase "settings" still finds the installed Settings app.
    EXPECT_EQ(open({"-a", "settings"}).status, 0);
    EXPECT_EQ(instancesOf(DemoDesktop::settingsBundleId), 1u);
    EXPECT_EQ(frontmostBundle(), DemoDesktop::settingsBundleId);

    // `-g` launches Calculator but leaves Settings in front.
    EXPECT_EQ(open({"-g", "-b", DemoDesktop::calculatorBundleId}).status, 0);
    EXPECT_EQ(frontmostBundle(), DemoDesktop::settingsBundleId); // -g: stays in the background
    EXPECT_EQ(instancesOf(DemoDesktop::calculatorBundleId), 1u);
    // `-n` starts a second Calculator even though one is running, and brings it to the front.
    EXPECT_EQ(open({"-n", "-b", DemoDesktop::calculatorBundleId}).status, 0);
    EXPECT_EQ(instancesOf(DemoDesktop::calculatorBundleId), 2u);
    EXPECT_EQ(frontmostBundle(), DemoDesktop::calculatorBundleId);

    // A path to an application bundle after `--` opens that app rather than a document.
    EXPECT_EQ(open({"--", "/Applications/Settings.app"}).status, 0);
    EXPECT_EQ(frontmostBundle(), DemoDesktop::settingsBundleId);
}

TEST_F(SimulatedCommandRunnerTest, OpenFailsWithAMessageOnStandardError) {
    const struct {
        Strings arguments;
        std::string message;
    } cases[] = {
        {{"-a", "-x"}, "Unable to find application named '-x'\n"},
        {{"-b", "local.none"}, "Unable to find application with bundle identifier local.none\n"},
        {{"-u", "nobody-handles:this"}, "No application knows how to open URL nobody-handles:this.\n"},
        {{"--", "/nonexistent/file.txt"}, "The file /nonexistent/file.txt does not exist.\n"},
        {{"-a", "Settings", "--", "/nonexistent/file.txt"},
         "The file /nonexistent/file.txt does not exist.\n"},
        {{"-q"}, "open: unrecognized option '-q'\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Every case fails with status 1 and puts its exact message, newline included, in `data`.
        const auto captured = open(c.arguments);
        EXPECT_EQ(captured.status, 1);
        EXPECT_EQ(captured.data, c.message);
        // The same arguments with false leave `data` empty, so the message only goes to the stream
        // that true captures.
        EXPECT_EQ(runner->runCapturing("/usr/bin/open", c.arguments, false, 30).data, "");
    }
}

TEST_F(SimulatedCommandRunnerTest, OpenHandsDocumentsAndURLsToTheirApps) {
    // The process id in the name keeps concurrent test runs from using the same file.
    const auto file =
        std::filesystem::temp_directory_path() / ("kestrio-open-" + std::to_string(::getpid()) + ".txt");
    std::ofstream(file) << "text";
    // A plain existing document goes to the text editor, which comes to the front, logs the path
    // and titles its front window with the file name.
    EXPECT_EQ(open({"--", file.string()}).status, 0);
    EXPECT_EQ(frontmostBundle(), DemoDesktop::textEditorBundleId);
    EXPECT_EQ(desktop->openLog().back().what, file.string());
    EXPECT_EQ(desktop->windows().front().title, file.filename().string());

    // With `-a`, the document goes to the named app instead; the log records the pid of that app,
    // which is now frontmost.
    EXPECT_EQ(open({"-a", "Settings", "--", file.string()}).status, 0);
    EXPECT_EQ(desktop->openLog().back().pid, *desktop->frontmostPid());
    // The file is removed before the URL checks, which do not need it.
    std::filesystem::remove(file);

    EXPECT_EQ(open({"-u", "x-kestrio-settings:general"}).status, 0);
    EXPECT_EQ(desktop->openLog().back().what, "x-kestrio-settings:general");
    // `runDiscardingOutput` reports the same success as an `Outcome` of kind exited with status 0.
    EXPECT_EQ(runner->runDiscardingOutput("/usr/bin/open", {"-a", "Calculator"}, 5),
              (CommandRunner::Outcome{CommandRunner::Outcome::Kind::exited, 0}));
}

TEST_F(SimulatedCommandRunnerTest, RefusesWhatTheRealRunnerRefusesWithoutActing) {
    using namespace std::string_literals;
    // "/tmp" exists: a path checked only up to its NUL would open as a document.
    const struct {
        std::string executable;
        Strings arguments;
    } cases[] = {
        {"/usr/bin/open", {"--", "/tmp\0/missing.txt"s}},
        {"/usr/bin/open", {"-a", "Settings\0"s}},
        {"/usr/bin/open", {"-u", "x-kestrio-settings:\0general"s}},
        {"/usr/bin/xcrun", {"simctl", "openurl", "booted", "https://a\0b"s}},
        {"/usr/bin/open\0"s, {"-a", "Settings"}},
        {"usr/bin/open", {"-a", "Settings"}},
        {"open", {"-a", "Settings"}},
        {"", {}},
    };
    // The log size is taken before the loop so the final check shows that no refused case opened
    // anything.
    const std::size_t opened = desktop->openLog().size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.executable + " " + (c.arguments.empty() ? "" : c.arguments.back()));
        // A refusal reports -1 and no output, unlike a failure of the tool itself, which reports
        // status 1.
        const auto captured = runner->runCapturing(c.executable, c.arguments, true, 30);
        EXPECT_EQ(captured.status, -1);
        EXPECT_EQ(captured.data, "");
        EXPECT_EQ(runner->runDiscardingOutput(c.executable, c.arguments, 30),
                  (CommandRunner::Outcome{CommandRunner::Outcome::Kind::failedToLaunch, -1}));
    }
    // No document was logged, Settings was never launched and the first device received no URL.
    EXPECT_EQ(desktop->openLog().size(), opened);
    EXPECT_EQ(instancesOf(DemoDesktop::settingsBundleId), 0u);
    EXPECT_TRUE(desktop->devices().front().openedURLs.empty());
}

TEST_F(SimulatedCommandRunnerTest, SimctlListsDevicesAsJSON) {
    // A second phone, shut down, under another runtime and udid, so the booted and full lists
    // differ.
    SimulatedDevice shutDown = DemoDesktop::phone();
    shutDown.udid = "11111111-2222-3333-4444-555555555555";
    shutDown.state = "Shutdown";
    shutDown.runtime = "com.apple.CoreSimulator.SimRuntime.iOS-16-4";
    desktop->addDevice(shutDown);

    // The result is grouped by runtime: only the demo phone is booted, so one runtime key holds
    // it.
    const auto booted = Json::parseContainer(simctl({"list", "devices", "booted", "-j"}).data);
    ASSERT_TRUE(booted);
    ASSERT_EQ((*booted)["devices"].size(), 1u);
    EXPECT_EQ((*booted)["devices"]["com.apple.CoreSimulator.SimRuntime.iOS-17-5"][0]["udid"],
              DemoDesktop::phoneUdid);

    const auto all = Json::parseContainer(simctl({"list", "devices", "-j"}).data);
    // Two runtime groups: the demo phone's iOS 17.5 group and the added device's iOS 16.4 group.
    EXPECT_EQ((*all)["devices"].size(), 2u);

    // A command aimed at a device that is not booted fails and says so.
    const auto refused = simctl({"pbpaste", shutDown.udid});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.data.find("is not booted"), std::string::npos);
}

TEST_F(SimulatedCommandRunnerTest, SimctlRefusesWhatItDoesNotKnow) {
    // Unknown subcommands and unknown appearance values fail with status 1.
    EXPECT_EQ(simctl({"erase", "booted"}).status, 1);
    EXPECT_EQ(simctl({"ui", "booted", "appearance", "sepia"}).status, 1);
    // Without a value, `ui appearance` reports the current one.
    EXPECT_EQ(simctl({"ui", "booted", "appearance"}).data, "light\n");
    // `xcrun` with a tool other than simctl fails as a command with status 1, not as a launch
    // failure.
    EXPECT_EQ(runner->runCapturing("/usr/bin/xcrun", {"clang"}, true, 30).status, 1);

    // With the only booted device shut down, "booted" matches nothing.
    desktop->updateDevice("booted", [](SimulatedDevice& device) { device.state = "Shutdown"; });
    EXPECT_EQ(simctl({"pbpaste", "booted"}).data, "No devices are booted.\n");
}

TEST_F(SimulatedCommandRunnerTest, SimctlWritesTheDevicesScreenAsANewPNGFile) {
    const TestSupport::TemporaryFolder folder;
    const std::string path = folder / "phone.png";
    // Without the machine's files there is nowhere to write.
    EXPECT_EQ(simctl({"io", DemoDesktop::phoneUdid, "screenshot", path}).status, 1);
    EXPECT_FALSE(std::filesystem::exists(path));

    // Replacing the fixture's runner with one backed by the POSIX file system lets the screenshot
    // be written.
    runner = Platform::simulatedServices(desktop, {.fileSystem = std::make_shared<PosixFileSystem>()})
                 .commandRunner;
    const auto written = simctl({"io", DemoDesktop::phoneUdid, "screenshot", path});
    EXPECT_EQ(written.status, 0) << written.data;
    std::ifstream file(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    // The file must decode as an image of the phone's screen size, 1179 by 2556.
    const auto image = ImageFileCodec().decode(bytes);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 1179u);
    EXPECT_EQ(image->height, 2556u);

    // What is already there stays; a device that is off takes no screenshot.
    EXPECT_EQ(simctl({"io", "booted", "screenshot", path}).status, 1);
    desktop->updateDevice("booted", [](SimulatedDevice& device) { device.state = "Shutdown"; });
    EXPECT_EQ(simctl({"io", DemoDesktop::phoneUdid, "screenshot", folder / "off.png"}).status, 1);
    EXPECT_FALSE(std::filesystem::exists(folder / "off.png"));
}

// The machine's runner is a fake that answers every call with status 0 and "real\n" and records
// each call.
TEST_F(SimulatedCommandRunnerTest, OtherProgramsRunOnTheMachinesRunnerAndNowhereWithoutOne) {
    const auto machineRunner = std::make_shared<TestSupport::FakeCommandRunner>();
    machineRunner->answer(0, "real\n");
    const Services onMachine = Platform::simulatedServices(desktop, {.commandRunner = machineRunner});
    const auto captured = onMachine.commandRunner->runCapturing("/bin/sh", {"-c", "echo real"}, false, 5);
    EXPECT_EQ(captured.status, 0);
    EXPECT_EQ(captured.data, "real\n");
    EXPECT_EQ(onMachine.commandRunner->runDiscardingOutput("/bin/true", {}, 5).kind,
              CommandRunner::Outcome::Kind::exited);
    // `open` is still answered by the simulated desktop, so the fake records only the two calls
    // before it.
    EXPECT_EQ(onMachine.commandRunner->runCapturing("/usr/bin/open", {"-a", "Settings"}, false, 5).status, 0);
    ASSERT_EQ(machineRunner->calls().size(), 2u);
    EXPECT_EQ(machineRunner->calls()[0].executable, "/bin/sh");

    // The desktop's own bundle runs nothing real.
    EXPECT_EQ(runner->runCapturing("/bin/sh", {"-c", "echo real"}, false, 5).status, -1);
    EXPECT_EQ(runner->runDiscardingOutput("/bin/true", {}, 5).kind,
              CommandRunner::Outcome::Kind::failedToLaunch);
}

} // namespace
} // namespace kestrio::Platform
