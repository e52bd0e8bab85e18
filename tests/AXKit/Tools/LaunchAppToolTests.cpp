/*
 * Tests launch_app on a simulated desktop. It covers how the app argument is resolved as a bundle
 * id or a path, the errors for targets that are missing, unfit or without a pid, reuse and
 * activation of a running instance, and the time spent polling for the app's tree on the fixture
 * clock. installApp registers an app without starting it. ScriptedOpenWorkspace passes every query
 * to the desktop's workspace but lets a test take over openApplication. ScriptedLaunch puts that
 * workspace into the fixture's services, so launch_app's opens reach the script. With it, tests
 * drive completions that come late, on another thread, with errors, or never.
 */
#include "Support/AXToolFixture.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kestrio {
namespace {

using TestSupport::AXToolFixture;
using TestSupport::holdsText;
using OpenCompletion = Platform::Workspace::OpenCompletion;

// An app installed under /Applications but not running, with one window unless told otherwise, whose
// tree comes up `treeDelay` seconds after it started.
Platform::SimulatedAppSpec installApp(const AXToolFixture& fixture, const std::string& name,
                                      double treeDelay = 0, bool withWindow = true) {
    // Bundle id and path both derive from the name, so "Drawing" is reachable as
    // local.test.Drawing or /Applications/Drawing.app, but not by the name alone.
    Platform::SimulatedAppSpec spec;
    spec.bundleId = "local.test." + name;
    spec.name = name;
    spec.bundlePath = "/Applications/" + name + ".app";
    if (withWindow) {
        // Without a window the app never becomes ready, so launch_app waits until its deadline.
        spec.windows = {{name, {{0, 0}, {300, 200}}}};
    }
    // launch_app keeps polling until the tree appears, so this delay sets how long the call lasts.
    spec.treeDelaySeconds = treeDelay;
    fixture.desktop().install(spec);
    return spec;
}

// The desktop's workspace, except that a test decides how each open is answered.
class ScriptedOpenWorkspace final : public Platform::Workspace {
public:
    // The wrapped desktop workspace answers every query, and every open when no script is set.
    explicit ScriptedOpenWorkspace(std::shared_ptr<Platform::Workspace> desktop)
        : desktop_(std::move(desktop)) {}

    // Gets each open; without it the desktop opens the app.
    std::function<void(const std::string& path, bool activates, OpenCompletion)> onOpen;

    std::vector<Platform::RunningApplication> runningApplications() const override {
        return desktop_->runningApplications();
    }
    std::optional<Platform::RunningApplication> applicationForPid(std::int32_t pid) const override {
        return desktop_->applicationForPid(pid);
    }
    std::optional<std::string> applicationPath(std::string_view bundleId) const override {
        return desktop_->applicationPath(bundleId);
    }
    bool fileExists(const std::string& path) const override { return desktop_->fileExists(path); }
    std::optional<std::string> bundleIdentifierAt(const std::string& path) const override {
        return desktop_->bundleIdentifierAt(path);
    }
    // With a script set, the desktop is not asked at all: the script alone decides whether, when
    // and how the completion is called.
    void openApplication(const std::string& path, bool activates, OpenCompletion completion) override {
        if (onOpen) {
            onOpen(path, activates, std::move(completion));
            return;
        }
        desktop_->openApplication(path, activates, std::move(completion));
    }

    // Opens the app through the desktop and hands its answer to the completion on another thread, as
    // the system calls completions.
    void openOnAnotherThread(const std::string& path, const OpenCompletion& completion) {
        // join waits for the thread, so capturing path and completion by reference stays valid,
        // yet the completion still runs on a thread other than the caller's.
        std::thread([&] { desktop_->openApplication(path, true, completion); }).join();
    }

private:
    std::shared_ptr<Platform::Workspace> desktop_;
};

// The tools on the desktop, with opens answered as the test scripts them.
struct ScriptedLaunch {
    std::shared_ptr<ScriptedOpenWorkspace> workspace;
    // workspace is declared before fixture, so its default null is in place before the fixture's
    // hook assigns it. In the opposite order, that later initialization would erase the scripted
    // workspace.
    AXToolFixture fixture{[this](Platform::Services& services) {
        workspace = std::make_shared<ScriptedOpenWorkspace>(services.workspace);
        services.workspace = workspace;
    }};
    // Declared after fixture so the clock exists. elapsed is measured from the end of setup.
    const double start = fixture.clock().monotonicNow();

    double elapsed() const { return fixture.clock().monotonicNow() - start; }
};

TEST(LaunchAppTool, ArgumentsThatNameNoAppAreRefused) {
    const AXToolFixture fixture;
    installApp(fixture, "Drawing");
    const Json::Value missing = {{"success", false},
                                 {"error", "missing_app"},
                                 {"howToFix", "Provide app: a .app path or a bundle id."}};
    // No app key, a non-string app and an empty string all give missing_app, with no app echoed
    // back.
    EXPECT_EQ(fixture.call("launch_app", Json::Value::object()), missing);
    EXPECT_EQ(fixture.call("launch_app", {{"app", 12}}), missing);
    EXPECT_EQ(fixture.call("launch_app", {{"app", ""}}), missing);

    struct Case {
        std::string app;
        std::string howToFix;
    };
    const Case cases[] = {
        {"/Applications/Missing.app", "No file at /Applications/Missing.app."},
        // The argument is named as the agent wrote it, tilde and all.
        {"~/Applications/Missing.app", "No file at ~/Applications/Missing.app."},
        {"local.test.Missing", "No installed app with bundle id local.test.Missing."},
        // A name is never resolved: it reads as a bundle id.
        {"Drawing", "No installed app with bundle id Drawing."},
    };
    // Unknown paths and bundle ids are echoed back in both the advice and the app field.
    for (const Case& c : cases) {
        EXPECT_EQ(
            fixture.call("launch_app", {{"app", c.app}}),
            (Json::Value{
                {"success", false}, {"error", "app_not_found"}, {"howToFix", c.howToFix}, {"app", c.app}}))
            << c.app;
    }
    // None of the refused calls started anything.
    EXPECT_TRUE(fixture.desktop().runningApps().empty());
}

TEST(LaunchAppTool, AnAppNotRunningIsLaunchedByEachFormOnceItsTreeIsUp) {
    // A bundle id, a plain path, and a path with ".", ".." and a trailing slash all resolve to the
    // same installed bundle.
    for (const std::string app :
         {"local.test.Drawing", "/Applications/Drawing.app", "/Applications/./x/../Drawing.app/"}) {
        const AXToolFixture fixture;
        installApp(fixture, "Drawing", 1.0);
        const double start = fixture.clock().monotonicNow();
        const Json::Value answer = fixture.call("launch_app", {{"app", app}});
        EXPECT_EQ(answer["success"], true) << app << answer;
        EXPECT_EQ(answer["launched"], true);
        EXPECT_EQ(answer["ready"], true);
        EXPECT_EQ(answer["name"], "Drawing");
        EXPECT_EQ(answer["bundleId"], "local.test.Drawing");
        const auto running = fixture.desktop().runningApps();
        ASSERT_EQ(running.size(), 1u);
        EXPECT_EQ(answer["pid"], running[0].pid);
        EXPECT_TRUE(holdsText(answer["hierarchy"], "window \"Drawing\"")) << answer["hierarchy"];
        EXPECT_FALSE(answer.contains("guidance"));
        const auto window = Platform::DemoAppTrees::firstWindow(fixture.ax(), running[0].pid).id();
        EXPECT_TRUE(fixture.registry().controlNode(fixture.ref(window)));
        // Polled every 0.15 s until the tree came at 1 s (the poll at 1.05 s sees it), then 0.3 s settling.
        EXPECT_NEAR(fixture.clock().monotonicNow() - start, 1.35, 1e-9) << app;
    }
}

TEST(LaunchAppTool, ARunningInstanceIsReusedAndActivatedUnlessAskedNotTo) {
    struct Case {
        Json::Value arguments;
        bool activated;
    };
    // A string is not read as false, so "no" still activates the app, while 0 is read as false.
    const Case cases[] = {
        {{{"app", "local.test.Drawing"}}, true},
        {{{"app", "/Applications/Drawing.app"}, {"activate", "no"}}, true},
        {{{"app", "local.test.Drawing"}, {"activate", false}}, false},
        {{{"app", "/Applications/Drawing.app"}, {"activate", 0}}, false},
    };
    for (const Case& c : cases) {
        const AXToolFixture fixture;
        installApp(fixture, "Drawing");
        // Drawing runs before Notes is launched, so Notes is frontmost unless launch_app activates
        // Drawing.
        const std::int32_t drawing = *fixture.desktop().launch("local.test.Drawing", {});
        const std::int32_t notes = fixture.launch("Notes").pid;
        const double start = fixture.clock().monotonicNow();
        const Json::Value answer = fixture.call("launch_app", c.arguments);
        EXPECT_EQ(answer["success"], true) << c.arguments << answer;
        EXPECT_EQ(answer["launched"], false);
        EXPECT_EQ(answer["ready"], true);
        EXPECT_EQ(answer["pid"], drawing);
        EXPECT_EQ(fixture.desktop().runningApps().size(), 2u);
        EXPECT_EQ(fixture.desktop().frontmostPid(), c.activated ? drawing : notes) << c.arguments;
        // A running instance needs no polling: only the 0.3 s of settling passes.
        EXPECT_NEAR(fixture.clock().monotonicNow() - start, 0.3, 1e-9);
    }
}

TEST(LaunchAppTool, AnAppWithoutAUsablePidAnswersWhoItIs) {
    const AXToolFixture fixture;
    installApp(fixture, "Drawing");
    Platform::SimulatedApp listed;
    // The process exists but is listed with pid 0 and owns no window, so no pid can be found. The
    // answer names the app and its bundle id instead.
    listed.pid = fixture.desktop().addProcess("/Applications/Drawing.app/Contents/MacOS/Drawing");
    listed.listedPid = 0;
    listed.bundleId = "local.test.Drawing";
    listed.name = "Drawing";
    fixture.desktop().addRunningApp(listed);
    EXPECT_EQ(
        fixture.call("launch_app", {{"app", "local.test.Drawing"}}),
        (Json::Value{{"success", false},
                     {"error", "app_pid_unavailable"},
                     {"name", "Drawing"},
                     {"bundleId", "local.test.Drawing"},
                     {"howToFix", "Drawing is running but macOS reports no process id for it, and it owns no "
                                  "window to recover one from. Quit and relaunch it, then retry."}}));
}

TEST(LaunchAppTool, AnAppThatShowsNoWindowIsWalkedAtTheDeadlineAndNotReady) {
    const AXToolFixture fixture;
    installApp(fixture, "Daemon", 0, false);
    const double start = fixture.clock().monotonicNow();
    const Json::Value answer = fixture.call("launch_app", {{"app", "local.test.Daemon"}, {"timeout", 2}});
    EXPECT_EQ(answer["success"], true) << answer;
    EXPECT_EQ(answer["launched"], true);
    EXPECT_EQ(answer["ready"], false);
    EXPECT_TRUE(holdsText(answer["hierarchy"], "Daemon"));
    // The last 0.15 s poll before the 2 s deadline ends at 2.1 s; then 0.3 s of settling.
    EXPECT_NEAR(fixture.clock().monotonicNow() - start, 2.4, 1e-9);
}

// Nothing but an application bundle is ever started: any other file fails with the workspace's words.
TEST(LaunchAppTool, APathThatIsNoApplicationBundleFailsWithTheWorkspacesMessage) {
    const AXToolFixture fixture;
    installApp(fixture, "Drawing");
    const std::size_t processes = fixture.desktop().processes().size();
    const TestSupport::TemporaryFolder folder;
    // The marker appears only if the script ever runs.
    const std::string marker = folder / "ran";
    const std::string script = folder.write("run.sh", "#!/bin/sh\ntouch " + marker + "\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    // A folder, an executable script and a directory inside a bundle are none of them an
    // application bundle. The unchanged process count and the missing marker show that nothing
    // ran.
    for (const std::string& path :
         {folder.path(), script, std::string("/Applications/Drawing.app/Contents")}) {
        EXPECT_EQ(fixture.call("launch_app", {{"app", path}}),
                  (Json::Value{{"success", false},
                               {"error", "launch_failed"},
                               {"message", "The file \"" + path + "\" is not an application bundle."}}))
            << path;
    }
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_EQ(fixture.desktop().processes().size(), processes);
}

TEST(LaunchAppTool, ACompletionOnAnotherThreadWithinTheTimeoutLaunches) {
    ScriptedLaunch rig;
    installApp(rig.fixture, "Drawing");
    // The open completes 0.5 s later on another thread. 0.5 s plus 0.3 s of settling gives the 0.8
    // s expected below.
    rig.workspace->onOpen = [&rig](const std::string& path, bool, OpenCompletion completion) {
        rig.fixture.clock().scheduleAfter(
            0.5, [&rig, path, completion] { rig.workspace->openOnAnotherThread(path, completion); });
    };
    const Json::Value answer = rig.fixture.call("launch_app", {{"app", "local.test.Drawing"}});
    EXPECT_EQ(answer["success"], true) << answer;
    EXPECT_EQ(answer["launched"], true);
    EXPECT_NEAR(rig.elapsed(), 0.8, 1e-9);
}

// The four ways a launch can end without an app. A completion that comes after the tool gave up writes
// into a box only it still holds (AddressSanitizer checks the memory).
TEST(LaunchAppTool, ALaunchThatEndsWithoutAnAppAnswersHowItEnded) {
    struct Case {
        std::string name;
        Json::Value arguments;
        std::function<void(ScriptedLaunch&, const std::string&, OpenCompletion)> answer;
        Json::Value expected;
        double elapsed;
    };
    // Shared by both cases with a one-second timeout.
    const Json::Value timedOut1 = {
        {"success", false}, {"error", "launch_timeout"}, {"howToFix", "App did not start within 1s."}};
    const Case cases[] = {
        {.name = "completes after the timeout",
         .arguments = {{"app", "local.test.Drawing"}, {"timeout", 1}},
         .answer =
             [](ScriptedLaunch& rig, const std::string& path, OpenCompletion completion) {
                 // The completion is scheduled at 1.5 s, after the 1 s timeout, so the tool has
                 // already answered when it runs.
                 rig.fixture.clock().scheduleAfter(
                     1.5, [&rig, path, completion] { rig.workspace->openOnAnotherThread(path, completion); });
             },
         .expected = timedOut1,
         .elapsed = 1},
        {.name = "never completes",
         .arguments = {{"app", "local.test.Drawing"}, {"timeout", 1}},
         .answer = [](auto&, auto&, auto) {},
         .expected = timedOut1,
         .elapsed = 1},
        // Below a second the advice reads 0 whole seconds; above the cap it names the cap.
        {.name = "never completes, short",
         .arguments = {{"app", "local.test.Drawing"}, {"timeout", 0.5}},
         .answer = [](auto&, auto&, auto) {},
         .expected = {{"success", false},
                      {"error", "launch_timeout"},
                      {"howToFix", "App did not start within 0s."}},
         .elapsed = 0.5},
        {.name = "never completes, capped",
         .arguments = {{"app", "local.test.Drawing"}, {"timeout", 30}},
         .answer = [](auto&, auto&, auto) {},
         .expected = {{"success", false},
                      {"error", "launch_timeout"},
                      {"howToFix", "App did not start within 18s."}},
         .elapsed = 18},
        {.name = "completes with an error",
         .arguments = {{"app", "local.test.Drawing"}},
         .answer =
             [](ScriptedLaunch&, const std::string&, OpenCompletion completion) {
                 // Called inside openApplication itself, so no time passes: elapsed is 0.
                 completion(std::nullopt, Platform::LaunchFailure{"The application is damaged."});
             },
         .expected = {{"success", false},
                      {"error", "launch_failed"},
                      {"message", "The application is damaged."}},
         .elapsed = 0},
        {.name = "completes with an app and an error",
         .arguments = {{"app", "local.test.Drawing"}},
         .answer =
             [](ScriptedLaunch& rig, const std::string&, OpenCompletion completion) {
                 // An app and an error together still count as failure, and the error's message is
                 // passed on.
                 std::thread([&rig, completion] {
                     completion(rig.workspace->runningApplications().at(0),
                                Platform::LaunchFailure{"Too late."});
                 }).join();
             },
         .expected = {{"success", false}, {"error", "launch_failed"}, {"message", "Too late."}},
         .elapsed = 0},
        {.name = "completes with neither",
         .arguments = {{"app", "local.test.Drawing"}},
         .answer = [](ScriptedLaunch&, const std::string&,
                      OpenCompletion completion) { completion(std::nullopt, std::nullopt); },
         .expected = {{"success", false}, {"error", "launch_failed"}},
         .elapsed = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLaunch rig;
        installApp(rig.fixture, "Drawing");
        rig.fixture.launch("Notes");
        // Copies of every completion outlive the call, so they can be invoked after the tool has
        // returned.
        std::vector<OpenCompletion> kept;
        rig.workspace->onOpen = [&](const std::string& path, bool, OpenCompletion completion) {
            kept.push_back(completion);
            c.answer(rig, path, std::move(completion));
        };
        EXPECT_EQ(rig.fixture.call("launch_app", c.arguments), c.expected);
        EXPECT_NEAR(rig.elapsed(), c.elapsed, 1e-9);
        // Whatever comes later is dropped: a late launch runs, nobody reads its answer.
        rig.fixture.clock().advance(1);
        // Each kept completion is called once more with a failure, on its own thread, after the
        // tool has given up.
        for (const OpenCompletion& completion : kept) {
            std::thread([&completion] { completion(std::nullopt, Platform::LaunchFailure{"late"}); }).join();
        }
    }
}

TEST(LaunchAppTool, ALaunchedAppWithoutAPidUntilTheDeadlineAnswersWhoItIs) {
    ScriptedLaunch rig;
    installApp(rig.fixture, "Drawing");
    // The completion brings an app that has an identity of 99 but no pid, so launch_app keeps
    // looking for one until its deadline.
    rig.workspace->onOpen = [](const std::string&, bool, OpenCompletion completion) {
        Platform::RunningApplication pidless;
        pidless.identity = 99;
        pidless.localizedName = "Drawing";
        completion(pidless, std::nullopt);
    };
    const Json::Value answer =
        rig.fixture.call("launch_app", {{"app", "local.test.Drawing"}, {"timeout", 1}});
    EXPECT_EQ(answer["error"], "app_pid_unavailable") << answer;
    EXPECT_EQ(answer["bundleId"], "local.test.Drawing");
    // 1.05 s is the end of the 0.15 s poll that was running when the 1 s deadline passed.
    EXPECT_NEAR(rig.elapsed(), 1.05, 1e-9);
}

} // namespace
} // namespace kestrio
