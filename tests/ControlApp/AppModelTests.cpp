/*
 * Tests the control app's model over AppModelRig. The rig provides a manual main-thread executor,
 * a fake host whose messages the test answers by selector, a fake login-item service, a fake clock
 * and a window server for idle times. Each test makes a model and drives one feature: refresh,
 * register, unregister, settings, body logging or the idle loop. It then answers or fails the
 * host's messages and runs the main thread so that the replies land. The cases fix the status
 * texts, the comparison of the host's build identity with the client's, the rule that only the
 * newest check counts, the registration outcomes, the install-location check, and how unsaved
 * settings survive failures.
 */
#include "ControlApp/AppModel.h"

#include "AppModelRig.h"
#include "Support/TemporaryFolder.h"

#include <filesystem>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrio {
namespace {

using Platform::AgentStatus;
using TestSupport::AppModelRig;

// Encodes a build identity whose id differs from the client's "abc", so a Matched result shows
// that the id is not compared.
std::string buildInfoJSON(const std::string& version, const std::string& build,
                          const std::optional<std::string>& built) {
    return BuildInfo{version, build, "other-id", built}.jsonString();
}

TEST(AppModel, StartsWithNothingAsked) {
    AppModelRig rig;
    const auto model = rig.makeModel();
    // A new model has asked nothing: its status shows a dash, no connection is open and no task is
    // queued on the main thread.
    EXPECT_EQ(model->agentStatus(), "—");
    EXPECT_EQ(model->agentVersion(), AgentVersion{});
    EXPECT_EQ(model->activityConfig(), ActivityConfig::disabled);
    EXPECT_FALSE(model->activityConfigLoaded());
    EXPECT_TRUE(rig.hosts.connections.empty());
    EXPECT_EQ(rig.mainThread.waiting(), 0u);
}

TEST(AppModel, StatusTextOfEachRegistrationStatus) {
    const std::vector<std::pair<AgentStatus, std::string>> cases = {
        {AgentStatus::notRegistered, "Not registered"},
        {AgentStatus::enabled, "Enabled ✓"},
        {AgentStatus::requiresApproval,
         "Requires approval — click “Login Items…”, then enable KestrioMCP under “Allow in the Background”"},
        {AgentStatus::notFound, "Not found"},
        {static_cast<AgentStatus>(7), "Unknown"},
    };
    for (const auto& [status, text] : cases) {
        AppModelRig rig;
        rig.agent.current = status;
        const auto model = rig.makeModel();
        // refresh reads the registration status at once; the status text needs no answer from the
        // host.
        model->refresh();
        EXPECT_EQ(model->agentStatus(), text);
    }
}

TEST(AppModel, VersionCheckOutcomes) {
    // The bundled host executable's modification time, in seconds since 1970, turned into the ISO
    // 8601 text the agent reports, so that equal times read as the same build.
    const double sameTime = 1'738'314'902.5;
    const std::string clientDate = *BuildInfo::iso8601(sameTime);
    const BuildInfo client = AppModelRig::clientVersion();
    struct Case {
        const char* name;
        std::optional<double> embeddedHostModified; // seconds since 1970
        std::function<void(AppModelRig&)> answer;
        AgentVersion expected;
    };
    const auto reply = [](std::string text) {
        return [text](AppModelRig& rig) { rig.answer("buildInfo", text); };
    };
    // Version and build number must both equal the client's, or the result is VersionMismatch.
    // With both equal, an agent date other than the host executable's time is StaleBuild, but a
    // missing time on either side counts as Matched.
    const std::vector<Case> cases = {
        {"same build",
         sameTime,
         reply(buildInfoJSON("0.2.44", "46", clientDate)),
         {AgentVersion::Matched{*BuildInfo::decoded(buildInfoJSON("0.2.44", "46", clientDate))}}},
        {"other version",
         sameTime,
         reply(buildInfoJSON("0.2.43", "46", clientDate)),
         {AgentVersion::VersionMismatch{client,
                                        *BuildInfo::decoded(buildInfoJSON("0.2.43", "46", clientDate))}}},
        {"other build number",
         sameTime,
         reply(buildInfoJSON("0.2.44", "45", clientDate)),
         {AgentVersion::VersionMismatch{client,
                                        *BuildInfo::decoded(buildInfoJSON("0.2.44", "45", clientDate))}}},
        {"same version, another executable",
         sameTime,
         reply(buildInfoJSON("0.2.44", "46", "2024-01-01T00:00:00.000Z")),
         {AgentVersion::StaleBuild{
             *BuildInfo::decoded(buildInfoJSON("0.2.44", "46", "2024-01-01T00:00:00.000Z"))}}},
        {"no host executable in the bundle",
         std::nullopt,
         reply(buildInfoJSON("0.2.44", "46", "2024-01-01T00:00:00.000Z")),
         {AgentVersion::Matched{
             *BuildInfo::decoded(buildInfoJSON("0.2.44", "46", "2024-01-01T00:00:00.000Z"))}}},
        {"agent without a date",
         sameTime,
         reply(buildInfoJSON("0.2.44", "46", std::nullopt)),
         {AgentVersion::Matched{*BuildInfo::decoded(buildInfoJSON("0.2.44", "46", std::nullopt))}}},
        {"not a build identity",
         sameTime,
         reply("{\"hello\":1}"),
         {AgentVersion::Unreachable{"malformed agent version"}}},
        {"no answer",
         sameTime,
         [](AppModelRig& rig) { rig.mainThread.advance(8); },
         {AgentVersion::Unreachable{"no response from the host"}}},
        {"transport failure",
         sameTime,
         [](AppModelRig& rig) {
             // Fails the newest host message with this text, which becomes the reason the agent is
             // unreachable.
             rig.hosts.failNewest("the connection was invalidated");
             rig.mainThread.runPending();
         },
         {AgentVersion::Unreachable{"the connection was invalidated"}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        AppModelRig rig;
        rig.environment.modified = test.embeddedHostModified;
        const auto model = rig.makeModel();
        model->refresh();
        // Until the host answers, the version reads Checking.
        EXPECT_EQ(model->agentVersion(), AgentVersion{AgentVersion::Checking{}});
        test.answer(rig);
        EXPECT_EQ(model->agentVersion(), test.expected);
    }
}

TEST(AppModel, OnlyTheLatestRefreshsCheckSettlesTheVersion) {
    const AgentVersion matched{
        AgentVersion::Matched{*BuildInfo::decoded(buildInfoJSON("0.2.44", "46", std::nullopt))}};
    const AgentVersion malformed{AgentVersion::Unreachable{"malformed agent version"}};
    struct Case {
        const char* name;
        std::size_t firstToAnswer; // the other check answers next
        std::string olderReply;
        std::string latestReply;
        AgentVersion expected;
    };
    const std::vector<Case> cases = {
        {"the latest answers first", 1, buildInfoJSON("0.2.44", "46", std::nullopt), "not json", malformed},
        // A check from before the host was up fails after the user refreshed over a host that answers.
        {"the older answers first", 0, "not json", buildInfoJSON("0.2.44", "46", std::nullopt), matched},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        AppModelRig rig;
        const auto model = rig.makeModel();
        model->refresh();
        model->refresh();
        ASSERT_EQ(rig.host().messages.size(), 2u);
        const std::string replies[] = {test.olderReply, test.latestReply};
        // Replies are queued to the main thread and only take effect once it runs.
        rig.host().messages[test.firstToAnswer].replyText(replies[test.firstToAnswer]);
        rig.mainThread.runPending();
        rig.host().messages[1 - test.firstToAnswer].replyText(replies[1 - test.firstToAnswer]);
        rig.mainThread.runPending();
        EXPECT_EQ(model->agentVersion(), test.expected);
    }
}

TEST(AppModel, AFailedOlderCheckLeavesTheLatestOneWaiting) {
    AppModelRig rig;
    const auto model = rig.makeModel();
    model->refresh();
    model->refresh();
    ASSERT_EQ(rig.host().messages.size(), 2u);
    // An error on the first connection settles nothing while the newer check still waits.
    rig.hosts.connections.front()->onError("No such file or directory");
    rig.mainThread.runPending();
    EXPECT_EQ(model->agentVersion(), AgentVersion{AgentVersion::Checking{}});
}

TEST(AppModel, RepliesForAModelThatIsGoneAreDropped) {
    AppModelRig rig;
    auto model = rig.makeModel();
    model->refresh();
    model->loadActivityConfig();
    // The model is destroyed while its version check and settings load are outstanding; the reply
    // and the timeouts that follow must not reach it.
    model.reset();
    rig.host().answer("buildInfo", "{}");
    rig.mainThread.advance(10);
    SUCCEED();
}

TEST(AppModel, RegisteringReportsEachOutcome) {
    const std::string stillPrefix = "Register returned but the host is still ";
    const std::string stillSuffix = " — try quitting and reopening KestrioMCP.app from the Applications "
                                    "folder it's installed in (a running "
                                    "copy whose bundle was replaced by an update can't re-register).";
    struct Case {
        const char* name;
        std::string bundle;
        AgentStatus before;
        std::optional<std::string> unregisterError;
        std::optional<std::string> registerError;
        AgentStatus after;
        std::string message;
        std::vector<std::string> calls;
        bool refreshed;
        int staleHostTerminations;
    };
    const std::string installed = AppModelRig::bundle;
    const std::string notInstalled = "This isn't an installed build — SMAppService only registers a signed "
                                     "app from a stable location. Install "
                                     "it (./install.sh, or `uvx zelvos-kestrio-mcp --setup`), then open "
                                     "KestrioMCP.app from the Applications "
                                     "folder it was installed into.";
    // Only bundles under /Applications or the home's Applications folder count as installed. When
    // the status before is enabled or requires approval, the model unregisters, waits 0.8 s, then
    // registers. Only an enabled result after a successful register ends a stale host. If both
    // calls fail, the status is not refreshed.
    const std::vector<Case> cases = {
        {"fresh registration",
         installed,
         AgentStatus::notRegistered,
         {},
         {},
         AgentStatus::enabled,
         "",
         {"register"},
         true,
         1},
        {"registered afresh",
         installed,
         AgentStatus::enabled,
         {},
         {},
         AgentStatus::enabled,
         "",
         {"unregister", "register"},
         true,
         1},
        {"in the user's own Applications folder",
         "/home/ada/Applications/KestrioMCP.app",
         AgentStatus::notRegistered,
         {},
         {},
         AgentStatus::enabled,
         "",
         {"register"},
         true,
         1},
        {"needs approval",
         installed,
         AgentStatus::notRegistered,
         {},
         {},
         AgentStatus::requiresApproval,
         "Approve KestrioMCP in System Settings ▸ General ▸ Login Items to enable the host.",
         {"register", "openLoginItems"},
         true,
         0},
        {"still not registered",
         installed,
         AgentStatus::notRegistered,
         {},
         {},
         AgentStatus::notRegistered,
         stillPrefix + "Not registered" + stillSuffix,
         {"register"},
         true,
         0},
        {"not found",
         installed,
         AgentStatus::notRegistered,
         {},
         {},
         AgentStatus::notFound,
         stillPrefix + "Not found" + stillSuffix,
         {"register"},
         true,
         0},
        {"unexpected status",
         installed,
         AgentStatus::notRegistered,
         {},
         {},
         static_cast<AgentStatus>(9),
         "Register returned an unexpected status: Unknown.",
         {"register"},
         true,
         0},
        {"register fails",
         installed,
         AgentStatus::notRegistered,
         {},
         std::string("Operation not permitted"),
         AgentStatus::enabled,
         "Register failed: Operation not permitted. If you just updated, quit and reopen KestrioMCP.app from "
         "the "
         "Applications folder it's installed in — a running copy whose bundle was replaced can't register.",
         {"register"},
         true,
         0},
        {"clearing and registering fail",
         installed,
         AgentStatus::requiresApproval,
         std::string("Busy"),
         std::string("Denied"),
         AgentStatus::enabled,
         "Could not clear the old Login Item record (Busy), and re-registering then failed: Denied",
         {"unregister", "register"},
         false,
         0},
        {"not installed",
         "/home/ada/build/KestrioMCP.app",
         AgentStatus::notRegistered,
         {},
         {},
         AgentStatus::enabled,
         notInstalled,
         {},
         false,
         0},
        {"a folder that only starts like Applications",
         "/home/ada/ApplicationsOld/KestrioMCP.app",
         AgentStatus::notRegistered,
         {},
         {},
         AgentStatus::enabled,
         notInstalled,
         {},
         false,
         0},
    };
    // Each case sets the fake service's status before, its errors and its status after register,
    // then compares the message, the calls, the refresh and the stale-host terminations.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        AppModelRig rig;
        rig.agent.current = test.before;
        rig.agent.unregisterError = test.unregisterError;
        rig.agent.registerError = test.registerError;
        rig.agent.registeredStatus = test.after;
        const auto model = rig.makeModel(test.bundle);
        const double before = rig.clock->monotonicNow();
        model->registerAgent();
        EXPECT_EQ(model->lastMessage(), test.message);
        EXPECT_EQ(rig.agent.calls, test.calls);
        // A refresh shows as a status other than the dash, and as one buildInfo message sent to
        // the host.
        EXPECT_EQ(model->agentStatus() != "—", test.refreshed);
        EXPECT_EQ(rig.host().messages.size(), test.refreshed ? 1u : 0u);
        EXPECT_EQ(rig.staleHostTerminations, test.staleHostTerminations);
        const bool clearedFirst = !test.calls.empty() && test.calls.front() == "unregister";
        // The 0.8 s wait is on the fake clock, between clearing the old record and registering
        // again.
        EXPECT_NEAR(rig.clock->monotonicNow() - before, clearedFirst ? 0.8 : 0, 1e-9);
    }
}

TEST(AppModel, LinksAreResolvedBeforeTheApplicationsFolderIsChecked) {
    TestSupport::TemporaryFolder folder;
    std::filesystem::create_directories(folder / "realhome/Applications/KestrioMCP.app");
    std::filesystem::create_directories(folder / "elsewhere/KestrioMCP.app");
    std::filesystem::create_directory_symlink(folder / "realhome", folder / "home");
    std::filesystem::create_directory_symlink(folder / "realhome/Applications/KestrioMCP.app",
                                              folder / "shortcut");
    std::filesystem::create_directory_symlink(folder / "elsewhere/KestrioMCP.app",
                                              folder / "realhome/Applications/Linked.app");
    // Both the bundle path and the home are resolved through links before the check. A link to an
    // installed bundle counts, and so does a home reached through a link, but a link inside
    // Applications to a bundle stored elsewhere does not.
    const std::vector<std::pair<std::string, bool>> cases = {
        {folder / "shortcut", true},
        {folder / "home/Applications/KestrioMCP.app", true},
        {folder / "realhome/Applications/Linked.app", false},
        {folder / "elsewhere/KestrioMCP.app", false},
    };
    for (const auto& [bundle, installed] : cases) {
        SCOPED_TRACE(bundle);
        AppModelRig rig;
        EXPECT_EQ(rig.makeModel(bundle, folder / "home")->isInstalledInApplicationsFolder(), installed);
    }
}

TEST(AppModel, UnregisteringReportsItsFailureAndRefreshes) {
    for (const std::optional<std::string>& error :
         {std::optional<std::string>(), std::optional<std::string>("Busy")}) {
        AppModelRig rig;
        rig.agent.current = AgentStatus::enabled;
        rig.agent.unregisterError = error;
        const auto model = rig.makeModel();
        // Either way the status is read again and a new version check starts; only a failure
        // leaves a message.
        model->unregisterAgent();
        EXPECT_EQ(model->lastMessage(), error ? "Unregister failed: Busy" : "");
        EXPECT_EQ(model->agentStatus(), error ? "Enabled ✓" : "Not registered");
        EXPECT_EQ(model->agentVersion(), AgentVersion{AgentVersion::Checking{}});
    }
}

TEST(AppModel, ActivitySettingsLoadSaveAndRetry) {
    AppModelRig rig;
    const auto model = rig.makeModel();
    ActivityConfig edited;
    edited.minIdleSeconds = 5000;

    // Nothing is written over the host's settings before they were read.
    model->setActivityConfig(edited);
    model->saveActivityConfig();
    EXPECT_TRUE(rig.host().messages.empty());

    model->loadActivityConfig();
    // With no reply within 8 s the load fails, and the settings stay marked as not loaded.
    rig.mainThread.advance(8);
    ASSERT_TRUE(model->activityConfigFailure());
    EXPECT_EQ(model->activityConfigFailure()->message(),
              "Couldn't load settings from the host (no response from the host).");
    EXPECT_FALSE(model->activityConfigLoaded());

    model->retryActivityConfig(); // a load again
    ASSERT_EQ(rig.host().messages.back().selector, "activityConfig");
    // A reply that is not a settings record still counts as loaded, showing the disabled defaults.
    rig.answer("activityConfig", "not a settings record");
    EXPECT_TRUE(model->activityConfigLoaded());
    EXPECT_EQ(model->activityConfig(), ActivityConfig::disabled);
    EXPECT_FALSE(model->activityConfigFailure());

    model->setActivityConfig(edited);
    model->saveActivityConfig();
    // The save fails in transport, so the host never got the change.
    rig.hosts.failNewest("the connection was invalidated");
    rig.mainThread.runPending();
    ASSERT_TRUE(model->activityConfigFailure());
    EXPECT_EQ(model->activityConfigFailure()->message(),
              "Settings NOT saved — the host didn't get the change (the connection was invalidated).");
    EXPECT_EQ(model->activityConfig(), edited); // the unsaved values stay shown

    model->retryActivityConfig(); // the same values again
    ASSERT_EQ(rig.host().messages.back().selector, "setActivityConfig");
    EXPECT_EQ(rig.host().messages.back().argument, edited.jsonString());
    // The host answers with clamped values and the model shows them, so 5000 s of minimum idle
    // becomes 3600.
    rig.answer("setActivityConfig", edited.clamped().jsonString());
    EXPECT_EQ(model->activityConfig(), edited.clamped());
    EXPECT_EQ(model->activityConfig().minIdleSeconds, 3600);
    EXPECT_FALSE(model->activityConfigFailure());
}

TEST(AppModel, BodyLoggingFollowsTheHost) {
    struct Case {
        const char* name;
        bool wanted;
        std::optional<std::string> setReply; // none: the switch call fails
        std::string readReply;
        bool expected;
    };
    // Body logging follows only the host's reply to the switch, where exactly "1" means on. If the
    // switch call fails, the model asks the host for its current value.
    const std::vector<Case> cases = {
        {"switched on", true, std::string("1"), "", true},
        {"the host stays off", true, std::string("0"), "", false},
        {"anything but 1 is off", true, std::string("yes"), "", false},
        {"failure reads the host again", false, std::nullopt, "1", true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        AppModelRig rig;
        const auto model = rig.makeModel();
        model->setBodyLogging(test.wanted);
        EXPECT_FALSE(model->bodyLogging()); // not before the reply
        EXPECT_EQ(rig.host().messages.back().argument, test.wanted ? "1" : "0");
        if (test.setReply) {
            rig.answer("setBodyLogging", *test.setReply);
        } else {
            rig.hosts.failNewest("gone");
            rig.mainThread.runPending();
            rig.answer("bodyLogging", test.readReply);
        }
        EXPECT_EQ(model->bodyLogging(), test.expected);
    }
}

TEST(AppModel, ConfigurationNamesThisBundlesRelay) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/Applications/KestrioMCP.app",
         "{\n  \"mcpServers\" : {\n    \"kestrio\" : {\n      \"command\" : "
         "\"\\/Applications\\/KestrioMCP.app\\/Contents\\/Helpers\\/KestrioRelay\"\n    }\n  }\n}"},
        {"/Users/zoë/Apps/KestrioMCP.app",
         "{\n  \"mcpServers\" : {\n    \"kestrio\" : {\n      \"command\" : "
         "\"\\/Users\\/zoë\\/Apps\\/KestrioMCP.app\\/Contents\\/Helpers\\/KestrioRelay\"\n    }\n  }\n}"},
        {"/tmp/\xff/KestrioMCP.app", "{\n  \"mcpServers\": {}\n}"},
    };
    for (const auto& [bundle, expected] : cases) {
        AppModelRig rig;
        EXPECT_EQ(rig.makeModel(bundle)->configJSON(), expected);
    }
}

TEST(AppModel, OpensOnlyURLs) {
    AppModelRig rig;
    const auto model = rig.makeModel();
    // Only text with a valid scheme and no space reaches the opener. Empty text, plain words, a
    // missing scheme and a scheme starting with a digit are dropped.
    for (const char* text :
         {"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility",
          "https://example.org/a", "", "no url", ":missing-scheme", "1http://a", "http://a b"}) {
        model->open(text);
    }
    EXPECT_EQ(rig.urls.opened,
              (std::vector<std::string>{
                  "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility",
                  "https://example.org/a"}));
}

TEST(AppModel, IdleTimesRefreshEverySecondWhileTheLoopRuns) {
    AppModelRig rig;
    rig.windowServer->setIdleOtherwise(5);
    // Key-down and modifier-change events report 2 s and every other event 5 s, so the keyboard
    // figure follows the first two and the mouse figure the rest.
    rig.windowServer->setIdle(static_cast<int>(Platform::EventType::keyDown), 2);
    rig.windowServer->setIdle(static_cast<int>(Platform::EventType::flagsChanged), 2);
    const auto model = rig.makeModel();
    auto loop = model->runIdleRefreshLoop();
    EXPECT_DOUBLE_EQ(model->liveMouseIdle(), 5); // at once
    EXPECT_DOUBLE_EQ(model->liveKeyboardIdle(), 2);

    rig.windowServer->setIdleOtherwise(7);
    // Nothing is read again before a full second of executor time.
    rig.mainThread.advance(0.9);
    EXPECT_DOUBLE_EQ(model->liveMouseIdle(), 5);
    rig.mainThread.advance(0.1);
    EXPECT_DOUBLE_EQ(model->liveMouseIdle(), 7);

    // Dropping the loop's handle stops it: later idle times are not read and no task stays queued.
    loop.reset();
    rig.windowServer->setIdleOtherwise(9);
    rig.mainThread.advance(3);
    EXPECT_DOUBLE_EQ(model->liveMouseIdle(), 7);
    EXPECT_EQ(rig.mainThread.waiting(), 0u);
}

} // namespace
} // namespace kestrio
