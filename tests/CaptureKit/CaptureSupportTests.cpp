/*
 * Exercises the helpers around screenshots and child processes. These are the private screenshots
 * folder, running commands with a timeout and a stop ladder, turning output into text, listing
 * booted simulators from xcrun's JSON, and pruning old screenshots. The folder and pruning tests
 * use a real POSIX file system rooted in a fresh temporary folder. The output and simulator tests
 * use a fake command runner that records each call. The runner fixture drives real /bin/sh
 * children with short grace times, so the terminate and kill paths finish quickly.
 */
#include "CaptureKit/CaptureSupport.h"
#include "CaptureKit/ScreenshotCleanup.h"
#include "Platform/Posix/PosixCommandRunner.h"
#include "Platform/Posix/PosixFileSystem.h"
#include "Platform/Simulated/FakeClock.h"
#include "Support/FakeCommandRunner.h"
#include "Support/FileModes.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrio {
namespace {

namespace fs = std::filesystem;
using CaptureSupport::SimulatorDevice;
using TestSupport::modeOf;
using TestSupport::TemporaryFolder;

TEST(CaptureSupportFolder, TheScreenshotsFolderIsMadePrivateInTheTemporaryFolder) {
    TemporaryFolder root;
    // With a umask of 0 the process mask removes nothing, so the 0700 checked below cannot come
    // from the mask.
    const TestSupport::UmaskScope permissive(0);
    // "/nonexistent" stands in the system-folder slot, so only the first folder, the one named by
    // $TMPDIR per the comment below, can be used.
    Platform::PosixFileSystem files{{root.path(), "/nonexistent"}};
    const auto made = CaptureSupport::createScreenshotsDirectory(files);
    EXPECT_EQ(made.path, root / "kestrio-screenshots");
    EXPECT_EQ(made.failure, std::nullopt);
    EXPECT_EQ(modeOf(made.path), 0700u);
    // A second call finds the existing private folder and succeeds, so the function can run before
    // every capture.
    EXPECT_EQ(CaptureSupport::createScreenshotsDirectory(files).failure, std::nullopt); // reused

    // Without $TMPDIR it goes into the user's own folder under the system's temporary folder.
    Platform::PosixFileSystem perUser{{std::nullopt, root.path()}};
    const auto nested = CaptureSupport::createScreenshotsDirectory(perUser);
    // Under the system folder a per-user level named with the effective uid sits in between. For
    // example, uid 501 gives kestrio-501/kestrio-screenshots.
    EXPECT_EQ(nested.path, root / ("kestrio-" + std::to_string(::geteuid()) + "/kestrio-screenshots"));
    EXPECT_EQ(nested.failure, std::nullopt);
}

TEST(CaptureSupportFolder, AFolderOthersCouldReachIsRefused) {
    struct Case {
        const char* name;
        void (*prepare)(const std::string& folder, const TemporaryFolder& root);
    };
    // Each case leaves something at the folder path that is not a private plain folder: a folder
    // with mode 0755, a symlink even to a 0700 folder, or a regular file. Every one must come back
    // as a failure.
    const Case cases[] = {
        {"open to others", [](const std::string& f,
                              const TemporaryFolder&) { fs::create_directory(f), ::chmod(f.c_str(), 0755); }},
        {"a link to a private folder",
         [](const std::string& f, const TemporaryFolder& root) {
             fs::create_directory(root / "elsewhere");
             ::chmod((root / "elsewhere").c_str(), 0700);
             fs::create_directory_symlink(root / "elsewhere", f);
         }},
        {"a file", [](const std::string& f, const TemporaryFolder&) { std::ofstream(f) << "x"; }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TemporaryFolder root;
        test.prepare(root / "kestrio-screenshots", root);
        Platform::PosixFileSystem files{{root.path(), "/nonexistent"}};
        EXPECT_TRUE(CaptureSupport::createScreenshotsDirectory(files).failure.has_value());
    }
}

class CaptureSupportRunnerTest : public ::testing::Test {
protected:
    // Short grace times, so the stop ladder runs in about a second.
    Platform::PosixCommandRunner runner{Platform::PosixCommandRunner::GraceTimes{0.2, 0.2, 0.3}};

    // Runs a script through /bin/sh -c, with capture on or off and a timeout of five seconds by
    // default.
    CaptureSupport::ProcessResult sh(const std::string& script, bool capture, double timeout = 5) {
        return CaptureSupport::runProcess(runner, "/bin/sh", {"-c", script}, capture, timeout);
    }
};

TEST_F(CaptureSupportRunnerTest, StatusAndOutputOfChildrenThatEndOrAreStopped) {
    struct Case {
        const char* name;
        std::string script;
        bool capture;
        double timeout;
        std::int32_t status;
        std::string data;
    };
    // Status is the exit code for a child that ends on its own. It is SIGTERM for a child stopped
    // by terminate, and SIGKILL for one that ignores TERM. Output printed before the stop is kept
    // when capture is on. Standard error is never part of data.
    const Case cases[] = {
        {.name = "exit code and output",
         .script = "echo shot; exit 3",
         .capture = true,
         .timeout = 5,
         .status = 3,
         .data = "shot\n"},
        {.name = "output discarded",
         .script = "echo shot; exit 0",
         .capture = false,
         .timeout = 5,
         .status = 0,
         .data = ""},
        {.name = "standard error never captured",
         .script = "echo oops >&2",
         .capture = true,
         .timeout = 5,
         .status = 0,
         .data = ""},
        {.name = "terminated when overdue",
         .script = "echo started; exec sleep 10",
         .capture = true,
         .timeout = 0.3,
         .status = SIGTERM,
         .data = "started\n"},
        {.name = "terminated, output discarded",
         .script = "exec sleep 10",
         .capture = false,
         .timeout = 0.3,
         .status = SIGTERM,
         .data = ""},
        {.name = "killed when deaf to terminate",
         .script = "trap '' TERM; echo stubborn; while :; do :; done",
         .capture = true,
         .timeout = 0.3,
         .status = SIGKILL,
         .data = "stubborn\n"},
        {.name = "killed, output discarded",
         .script = "trap '' TERM; while :; do :; done",
         .capture = false,
         .timeout = 0.3,
         .status = SIGKILL,
         .data = ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto result = sh(test.script, test.capture, test.timeout);
        EXPECT_EQ(result.status, test.status);
        EXPECT_EQ(result.data, test.data);
    }
    for (const bool capture : {true, false}) {
        // An executable that cannot be started gives status -1 and empty data, whether or not
        // output is captured.
        const auto missing = CaptureSupport::runProcess(runner, "/nonexistent/xcrun", {}, capture, 1);
        EXPECT_EQ(missing.status, -1);
        EXPECT_EQ(missing.data, "");
    }
}

// A child that outlives the kill signal is given up on: the runner answers -1, whatever it captured.
TEST(CaptureSupportRunner, AChildThatCannotBeStoppedGivesMinusOne) {
    TestSupport::FakeCommandRunner unstoppable;
    // Both the capturing and the discarding answers report a child that was not stopped, so both
    // calls below must give -1.
    unstoppable.answer(-1, "");
    unstoppable.answerDiscarding({Platform::CommandRunner::Outcome::Kind::timedOut, -1});
    EXPECT_EQ(CaptureSupport::runProcess(unstoppable, "/usr/bin/xcrun", {}, false, 30).status, -1);
    EXPECT_EQ(CaptureSupport::runProcess(unstoppable, "/usr/bin/xcrun", {}, true, 30).status, -1);
}

TEST(CaptureSupportRunner, ShellOutputIsTextWhateverTheStatus) {
    TestSupport::FakeCommandRunner runner;
    // The exit status of 1 does not stop shellOutput from returning the output, converted to text
    // as the expected string shows.
    runner.answer(1, "caf\xC3\xA9 \xFF");
    EXPECT_EQ(CaptureSupport::shellOutput(runner, "/usr/bin/xcrun", {"simctl"}, 12.5),
              "caf\xC3\xA9 \xEF\xBF\xBD");
    // One call is made, without standard error captured, and the caller's 12.5-second timeout is
    // passed through unchanged.
    const auto calls = runner.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].captureStderr);
    EXPECT_EQ(calls[0].timeoutSeconds, 12.5);
}

struct SimulatorCase {
    const char* name;
    std::string output;
    std::vector<SimulatorDevice> expected;
};

TEST(CaptureSupportSimulators, BootedDevicesInRuntimeAndUdidOrder) {
    // Booted devices are ordered by runtime, then by udid within a runtime. iOS runtimes come
    // before watchOS, newest first, with version parts compared as numbers: 17-2, then 10-0, then
    // 9-3. A device without a string udid is skipped, and one without a string name takes its udid
    // as its name. A runtime whose value is not a list of objects is dropped whole, even when only
    // one entry is bad. Output that is not an object holding a "devices" object gives an empty
    // list, and so does text that is not JSON.
    const SimulatorCase cases[] = {
        {"iOS first, newest first",
         R"({"devices": {
              "com.apple.CoreSimulator.SimRuntime.iOS-16-4": [{"udid": "B", "name": "iPhone 14"}],
              "com.apple.CoreSimulator.SimRuntime.watchOS-10-0": [{"udid": "C", "name": "Watch"}],
              "com.apple.CoreSimulator.SimRuntime.iOS-17-0": [{"udid": "A", "name": "iPhone 15"}]}})",
         {{"A", "iPhone 15"}, {"B", "iPhone 14"}, {"C", "Watch"}}},
        {"versions compare as numbers",
         R"({"devices": {"SimRuntime.iOS-9-3": [{"udid": "old"}], "SimRuntime.iOS-17-2": [{"udid": "new"}],
                         "SimRuntime.iOS-10-0": [{"udid": "mid"}]}})",
         {{"new", "new"}, {"mid", "mid"}, {"old", "old"}}},
        {"devices of a runtime by udid; missing names are the udid; bad udids skipped",
         R"({"devices": {"SimRuntime.iOS-17-0": [{"udid": "Z", "name": "Last"}, {"udid": 12, "name": "Number"},
                                                  {"name": "No udid"}, {"udid": "M", "name": 5}, {"udid": "A"}]}})",
         {{"A", "A"}, {"M", "M"}, {"Z", "Last"}}},
        {"a runtime that is not a list of objects is skipped",
         R"({"devices": {"SimRuntime.iOS-17-0": [{"udid": "A"}, "junk"], "SimRuntime.iOS-16-0": {"udid": "B"},
                         "SimRuntime.iOS-15-0": [{"udid": "C"}]}})",
         {{"C", "C"}}},
        {"only empty lists", R"({"devices": {"SimRuntime.iOS-17-0": [], "SimRuntime.tvOS-17-0": []}})", {}},
        {"no devices member", R"({"runtimes": []})", {}},
        {"devices not an object", R"({"devices": [{"udid": "A"}]})", {}},
        {"not JSON", "xcrun: error: unable to find utility \"simctl\"", {}},
        {"a top-level list", R"([{"udid": "A"}])", {}},
        {"nothing printed", "", {}},
    };
    for (const SimulatorCase& test : cases) {
        SCOPED_TRACE(test.name);
        TestSupport::FakeCommandRunner runner;
        runner.answer(0, test.output);
        // Each case makes exactly one call, `xcrun simctl list devices booted -j`, with the
        // 7-second timeout passed through.
        EXPECT_EQ(CaptureSupport::bootedSimulators(runner, 7), test.expected);
        const auto calls = runner.calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].executable, "/usr/bin/xcrun");
        EXPECT_EQ(calls[0].arguments,
                  (std::vector<std::string>{"simctl", "list", "devices", "booted", "-j"}));
        EXPECT_EQ(calls[0].timeoutSeconds, 7);
    }
}

class ScreenshotPruningTest : public ::testing::Test {
protected:
    // age() sets modification times as whole seconds before this value, and the fake clock is
    // given the same value.
    static constexpr double now = 1'800'000'000.0;
    TemporaryFolder root;
    Platform::PosixFileSystem files{{root.path(), "/nonexistent"}};
    Platform::FakeClock clock{1000.0, now};
    const std::string folder = root / "kestrio-screenshots";

    // An entry of the screenshots folder, its own modification time `age` seconds ago.
    void age(const std::string& name, double seconds) {
        // UTIME_OMIT leaves the access time alone. AT_SYMLINK_NOFOLLOW sets the time of a link
        // itself rather than its target, so link.png can be aged on its own.
        const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(now - seconds), 0}};
        ::utimensat(AT_FDCWD, (folder + "/" + name).c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
    bool present(const std::string& name) const {
        // symlink_status judges a link by itself, so a removed link reads as gone even though its
        // target still exists.
        return fs::exists(fs::symlink_status(folder + "/" + name));
    }
};

TEST_F(ScreenshotPruningTest, OldPNGEntriesGoByNameAndAgeAlone) {
    fs::create_directories(folder + "/old.png/inside");
    fs::create_directory(root / "outside");
    std::ofstream(root / "outside/target.png") << "keep";
    // Only a lower-case ".png" suffix after a non-empty stem qualifies. So "a.PNG", "a.jpg",
    // ".png" and "c.png.bak" stay even though they are aged two hours.
    for (const std::string name : {"a.png", "a.PNG", "a.jpg", "b.png", ".png", "c.png.bak"}) {
        std::ofstream(folder + "/" + name) << "png";
    }
    fs::create_symlink(root / "outside/target.png", folder + "/link.png");
    const double twoHours = 7200;
    for (const std::string name : {"a.png", "a.PNG", "a.jpg", ".png", "c.png.bak", "old.png", "link.png"}) {
        age(name, twoHours);
    }
    age("b.png", 1800);

    // With a maximum age of 3600 s, entries aged 7200 s go and b.png at 1800 s stays. Removal
    // covers the folder old.png with its contents and the link link.png, as well as plain files.
    ScreenshotCleanup::prune(files, clock, 3600);

    for (const std::string gone : {"a.png", "old.png", "link.png"}) {
        EXPECT_FALSE(present(gone)) << gone;
    }
    for (const std::string kept : {"a.PNG", "a.jpg", "b.png", ".png", "c.png.bak"}) {
        EXPECT_TRUE(present(kept)) << kept;
    }
    EXPECT_TRUE(fs::exists(root / "outside/target.png")); // a link is removed, never followed
}

TEST_F(ScreenshotPruningTest, AMissingOrLinkedFolderIsLeftAlone) {
    // With a maximum age of 0 every file would count as old, so the only reason nothing happens is
    // that the folder is missing.
    ScreenshotCleanup::prune(files, clock, 0);
    EXPECT_FALSE(fs::exists(folder)); // pruning never makes the folder

    fs::create_directory(root / "elsewhere");
    std::ofstream(root / "elsewhere/a.png") << "png";
    fs::create_directory_symlink(root / "elsewhere", folder);
    // Advancing by 1e6 s makes every entry old, so a.png surviving can only be because the folder
    // is a link.
    clock.advance(1e6);
    ScreenshotCleanup::prune(files, clock, 0);
    EXPECT_TRUE(fs::exists(root / "elsewhere/a.png"));
}

} // namespace
} // namespace kestrio
