/*
 * Exercises the simulated process control on a simulated desktop that a fake clock drives. Each
 * test installs a worker app, launches instances, sets per-signal reactions and sends signals
 * through pinned process handles. The checks cover immediate, ignored, refused and delayed exits,
 * and that delayed exits run on the desktop's timeline as the clock sleeps. They also check that a
 * pin stays bound to one run of a pid, not to a later run under the same pid, and that every
 * services bundle for a desktop shares one control.
 */
#include "Platform/Simulated/FakeClock.h"
#include "Platform/Simulated/SimulatedAccessibility.h"
#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedProcessControl.h"
#include "Platform/Simulated/SimulatedServices.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

namespace kestrio::Platform {
namespace {

using Reaction = SimulatedSignalReaction;
using SignalKind = SignalOutcome::Kind;

class SimulatedProcessControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        SimulatedAppSpec spec;
        spec.bundleId = "local.test.worker";
        spec.name = "Worker";
        spec.bundlePath = "/Applications/Worker.app";
        spec.windows = {{"Jobs", {{0, 0}, {400, 300}}}};
        desktop->install(spec);
    }

    // newInstance is passed so that repeated calls in one test, as in the case loop, start another
    // worker while an earlier one may still run; the result is dereferenced on the assumption that
    // the launch succeeded.
    std::int32_t startWorker() const { return *desktop->launch("local.test.worker", {.newInstance = true}); }

    // Whether anything of the app still shows: workspace, window list, accessibility or process probe.
    bool showsAnywhere(std::int32_t pid) const {
        bool listed = false;
        for (const RunningApplication& app : services.workspace->runningApplications()) {
            listed = listed || app.pid == pid;
        }
        const auto windows = services.windowServer->windowList(WindowListOption::all);
        for (const WindowInfo& window : *windows) {
            listed = listed || window.ownerPid == pid;
        }
        // A start time counts as showing too, so a pid counts as gone only when the probe reports
        // neither liveness nor a start time for it.
        return listed || desktop->accessibility().appRoot(pid) || services.processProbe->isAlive(pid) ||
               services.processProbe->startTimeMicros(pid);
    }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<SimulatedDesktop> desktop = std::make_shared<SimulatedDesktop>(clock);
    Services services = Platform::simulatedServices(desktop);
    // The control tied to this desktop; the last test checks it is the very object that
    // simulatedServices hands out.
    SimulatedProcessControl& control = *SimulatedProcessControl::of(desktop);
};

TEST_F(SimulatedProcessControlTest, EachProcessAnswersEachSignalAsItsReactionSays) {
    struct Case {
        const char* what;
        std::optional<Reaction> reaction; // none: the default
        SignalOutcome outcome;
        bool runningAtOnce;
        bool runningAfterASecond;
    };
    // Each case is checked at once and after a 1 s sleep: exitAfter(0.5) is running at 0 s and
    // gone at 1 s, exitAfter(2) is still running at 1 s, and refuse answers failed with EPERM and
    // leaves the process alone.
    const Case cases[] = {
        {"no reaction: ends at once", std::nullopt, {SignalKind::sent, 0}, false, false},
        {"exits now", Reaction::exitNow(), {SignalKind::sent, 0}, false, false},
        {"ignores it", Reaction::ignore(), {SignalKind::sent, 0}, true, true},
        {"exits 0.5 s later", Reaction::exitAfter(0.5), {SignalKind::sent, 0}, true, false},
        {"exits 2 s later", Reaction::exitAfter(2), {SignalKind::sent, 0}, true, true},
        {"belongs to someone else", Reaction::refuse(), {SignalKind::failed, EPERM}, true, true},
    };
    for (const Case& c : cases) {
        const std::int32_t pid = startWorker();
        if (c.reaction) {
            control.setReaction(pid, SIGTERM, *c.reaction);
        }
        // Pinned before sending, so every later check asks about this run of the pid.
        const std::unique_ptr<PinnedProcess> process = control.pin(pid);
        EXPECT_EQ(process->send(SIGTERM), c.outcome) << c.what;
        EXPECT_EQ(process->isRunning(), c.runningAtOnce) << c.what;
        // Advancing the fake clock is what fires delayed exits; no real time passes.
        clock->sleepFor(1.0);
        EXPECT_EQ(process->isRunning(), c.runningAfterASecond) << c.what;
        // Workspace, window list, accessibility and probe must all agree with isRunning a second
        // after the signal.
        EXPECT_EQ(showsAnywhere(pid), c.runningAfterASecond) << c.what;
        // The reaction belongs to SIGTERM alone.
        if (c.runningAfterASecond) {
            // No reaction is set for SIGKILL, so the default applies and ends even a process that
            // ignores or refuses SIGTERM.
            EXPECT_EQ(process->send(SIGKILL), (SignalOutcome{SignalKind::sent, 0})) << c.what;
            EXPECT_FALSE(showsAnywhere(pid)) << c.what;
        }
    }
}

TEST_F(SimulatedProcessControlTest, ADelayedExitHappensAtItsTimeOnTheTimeline) {
    const std::int32_t pid = startWorker();
    control.setReaction(pid, SIGHUP, Reaction::exitAfter(0.25));
    // Read before sending and equal to the delivery's time stamp, since the fake clock moves only
    // in sleepFor.
    const double sent = clock->monotonicNow();
    // The delivery records the start time of the run it reached, so deliveries to different runs
    // of one pid stay distinct.
    const std::int64_t startMicros = desktop->process(pid)->startMicros;
    EXPECT_EQ(control.pin(pid)->send(SIGHUP), (SignalOutcome{SignalKind::sent, 0}));
    // Nobody asks the control: the desktop's timeline ends the process during the sleep.
    clock->sleepFor(0.2);
    // 0.2 s is short of the 0.25 s delay, so the process is alive; 0.1 s later, 0.3 s has passed
    // and it is gone.
    EXPECT_TRUE(desktop->process(pid));
    clock->sleepFor(0.1);
    EXPECT_FALSE(desktop->process(pid));
    EXPECT_EQ(control.deliveries(),
              (std::vector<SimulatedProcessControl::Delivery>{{pid, startMicros, SIGHUP, sent}}));
}

TEST_F(SimulatedProcessControlTest, APinnedProcessIsNeverConfusedWithTheNextRunUnderItsPid) {
    const std::int32_t pid = startWorker();
    const std::unique_ptr<PinnedProcess> pinned = control.pin(pid);
    // The restart keeps the pid but begins a new run, which the earlier pin must not treat as its
    // own.
    ASSERT_TRUE(desktop->restartProcess(pid));
    EXPECT_FALSE(pinned->isRunning());
    EXPECT_EQ(pinned->send(SIGKILL), (SignalOutcome{SignalKind::notRunning, 0}));
    EXPECT_TRUE(desktop->process(pid));
    // The send to the stale pin reached no process, so nothing was delivered.
    EXPECT_TRUE(control.deliveries().empty());
    // A delayed exit of the earlier run does not end the new one either.
    const std::int32_t other = startWorker();
    control.setReaction(other, SIGTERM, Reaction::exitAfter(0.5));
    // The temporary pin schedules a 0.5 s exit for this run before the restart replaces it.
    control.pin(other)->send(SIGTERM);
    desktop->restartProcess(other);
    clock->sleepFor(1.0);
    // A fresh pin taken after the restart sees the new run, which the exit scheduled for the
    // earlier run did not end.
    EXPECT_TRUE(control.pin(other)->isRunning());
}

TEST_F(SimulatedProcessControlTest, PidsWithoutAProcessPinNothing) {
    const std::int32_t ended = startWorker();
    desktop->endProcess(ended);
    // An ended run, zero, a negative pid and a pid no process holds must all pin nothing.
    for (const std::int32_t pid : {ended, 0, -1, 99999}) {
        const std::unique_ptr<PinnedProcess> process = control.pin(pid);
        EXPECT_FALSE(process->isRunning()) << pid;
        EXPECT_EQ(process->send(SIGTERM), (SignalOutcome{SignalKind::notRunning, 0})) << pid;
    }
    // Sends answered notRunning deliver nothing.
    EXPECT_TRUE(control.deliveries().empty());
}

TEST_F(SimulatedProcessControlTest, TheServerItselfIsAProcessOfTheDesktopAndEveryBundleSharesOneControl) {
    // ownPid must name a process that the desktop itself lists.
    const auto own = desktop->process(control.ownPid());
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->executablePath.ends_with("/KestrioHost"));
    // A second services bundle built for the same desktop gets the same control pointer.
    EXPECT_EQ(Platform::simulatedServices(desktop).processControl, services.processControl);
    EXPECT_EQ(services.processControl.get(), &control);
}

} // namespace
} // namespace kestrio::Platform
