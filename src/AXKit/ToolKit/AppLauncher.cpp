/*
 * Launches an app through the open command and waits until it can be driven. launchAndAwait picks
 * one of three open forms from the identity: a path passed after "--" with its bundle id expected,
 * an identity the workspace can place passed with -b, or a name passed with -a. It then runs open
 * within the deadline and polls findLaunched until a running app fits. Finally it polls the app's
 * accessibility children within a shorter tree wait and ends with a fixed settle sleep. Each stage
 * writes its measurements or its failure code into `timing`.
 */
#include "AXKit/ToolKit/AppLauncher.h"

#include "AXKit/AXElement.h"
#include "AXKit/ToolKit/AppDriving.h"
#include "KestrioMCPCore/Apps/RunningApps.h"
#include "KestrioMCPCore/Process/Shell.h"
#include "Text/Text.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace kestrio::AppLauncher {

namespace {

// How open is asked to start the app, and the bundle id the started app will carry when known.
struct OpenForm {
    std::vector<std::string> arguments;
    std::optional<std::string> expectedBundleId;
};

// Records the failure code under "error" and gives no pid. The stages after it never run, so their
// timing keys stay absent.
std::optional<std::int32_t> failed(Json::Value& timing, const char* code) {
    timing["error"] = code;
    return std::nullopt;
}

// The first running app that fits: by the expected bundle id, else by exact name, else by name
// ignoring letter case.
std::optional<std::int32_t> findLaunched(const Platform::Services& services, const std::string& identity,
                                         const std::optional<std::string>& expectedBundleId) {
    // Taken once per call, so all three searches test the same snapshot. The pointer `first`
    // returns points into this vector and is used only while the vector lives.
    const std::vector<Platform::RunningApplication> apps = services.workspace->runningApplications();
    const auto first = [&](auto fits) -> const Platform::RunningApplication* {
        const auto found = std::find_if(apps.begin(), apps.end(), fits);
        return found == apps.end() ? nullptr : &*found;
    };
    const Platform::RunningApplication* app = nullptr;
    // The bundle id is tried first because it is exact for the path and -b forms. With -a there is
    // none, and the name tests decide. Example: identity "safari" misses the exact test against
    // "Safari" and is found by the lowercase test. For the path form the name tests compare
    // against the path text itself.
    if (expectedBundleId) {
        app = first([&](const Platform::RunningApplication& a) { return a.bundleId == expectedBundleId; });
    }
    if (app == nullptr) {
        app = first([&](const Platform::RunningApplication& a) { return a.localizedName == identity; });
    }
    if (app == nullptr) {
        const std::string lowered = Text::lowercased(identity);
        app = first([&](const Platform::RunningApplication& a) {
            // An app without a localized name is skipped rather than compared as empty.
            return a.localizedName && Text::lowercased(*a.localizedName) == lowered;
        });
    }
    // A fitting app still yields nothing when RunningApps::usablePid gives no pid, and the caller
    // keeps polling.
    return app == nullptr ? std::nullopt : RunningApps::usablePid(services, *app);
}

} // namespace

std::optional<std::int32_t> launchAndAwait(const Platform::Services& services, const std::string& identity,
                                           const Platform::Deadline& deadline, Json::Value& timing) {
    Platform::Clock& clock = *services.clock;
    const Platform::Stopwatch sinceStart(clock);

    OpenForm form;
    // A path is checked before open runs, so a missing file or a non-app fails with its own code
    // instead of an open status. Example: an existing "~/Apps/Tool.app" with a bundle id becomes
    // open -- <absolute path>, expecting that id.
    if (AppDriving::namesAPath(identity)) {
        const std::string path = AppDriving::absolutePath(services, identity);
        if (!services.workspace->fileExists(path)) {
            return failed(timing, "path_missing");
        }
        const std::string extension = std::filesystem::path(path).extension().string();
        const std::optional<std::string> bundleId = services.workspace->bundleIdentifierAt(path);
        // Both tests must pass. The extension is compared in lower case, so ".APP" counts, and a
        // bundle identifier must be readable at the path.
        if (Text::lowercased(extension) != ".app" || !bundleId) {
            return failed(timing, "not_an_app");
        }
        form = {{"--", path}, bundleId};
        timing["form"] = path;
    } else if (services.workspace->applicationPath(identity)) {
        form = {{"-b", identity}, identity};
        timing["form"] = "-b";
    } else {
        // With no bundle id to expect, findLaunched falls back to its name tests.
        form = {{"-a", identity}, std::nullopt};
        timing["form"] = "-a";
    }

    // Checked before open so a spent deadline never starts an app this call would not wait for.
    if (deadline.expired()) {
        return failed(timing, "deadline_elapsed");
    }
    const Platform::Stopwatch openTime(clock);
    // open gets the smaller of the remaining deadline and openTimeoutSeconds. For example, 30 s
    // left gives 10 s, and 3 s left gives 3 s.
    const Shell::RunOutcome opened =
        Shell::runDiscardingOutput(*services.commandRunner, openCommand, form.arguments,
                                   std::min(deadline.remaining(), openTimeoutSeconds));
    // A failure to start open records no openMs, while a timeout does record how long open ran
    // before it was cut off.
    if (opened.kind == Shell::RunOutcome::Kind::failedToLaunch) {
        return failed(timing, "open_threw");
    }
    timing["openMs"] = openTime.elapsedMs();
    if (opened.kind == Shell::RunOutcome::Kind::timedOut) {
        return failed(timing, "open_timeout");
    }
    timing["openStatus"] = opened.status;
    if (opened.status != 0) {
        return failed(timing, "open_nonzero");
    }

    // Searches every pollIntervalSeconds until the deadline. iterations counts the searches, and
    // it stays 0 if the deadline ran out during open.
    std::int64_t iterations = 0;
    std::optional<std::int32_t> pid;
    while (!deadline.expired()) {
        ++iterations;
        pid = findLaunched(services, identity, form.expectedBundleId);
        if (pid) {
            break;
        }
        clock.sleepFor(pollIntervalSeconds);
    }
    timing["iterations"] = iterations;
    if (!pid) {
        timing["timedOut"] = true;
        timing["totalMs"] = sinceStart.elapsedMs();
        return std::nullopt;
    }
    timing["matchedAtMs"] = sinceStart.elapsedMs();

    const AXElement app = AXElement::application(*services.accessibility, *pid);
    // Bounds each accessibility call to the new app, so one children() call cannot block longer
    // than treeMessagingTimeoutSeconds.
    app.setMessagingTimeout(treeMessagingTimeoutSeconds);
    // The tree wait is capped by both treeWaitSeconds and what remains of the deadline. Running
    // out is not a failure: the pid is returned either way, and axReadyMs shows how long the wait
    // took.
    const Platform::Deadline treeWait(clock, std::min(treeWaitSeconds, deadline.remaining()));
    while (!treeWait.expired() && app.children().empty()) {
        clock.sleepFor(treePollSeconds);
    }
    timing["axReadyMs"] = sinceStart.elapsedMs();
    // settleSeconds is slept even after a tree wait that ran out, and it lies outside the
    // deadline.
    clock.sleepFor(settleSeconds);
    timing["totalMs"] = sinceStart.elapsedMs();
    return pid;
}

} // namespace kestrio::AppLauncher
