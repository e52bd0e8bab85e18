/*
 * Simulates signals to the desktop's processes. A run is a pid paired with its start time, so a
 * pinned handle stops matching once the pid is reused. deliver finds the reaction set for that run
 * and signal (an immediate exit by default), records the delivery, then ends the process at once
 * or queues the exit. A delayed exit is scheduled on the accessibility backend and also kept in
 * pendingExits_, which pin and runs drain first, so a check after the deadline sees the process
 * gone either way.
 */
#include "Platform/Simulated/SimulatedProcessControl.h"

#include "Platform/Simulated/SimulatedAccessibility.h"
#include "Platform/Simulated/SimulatedDesktop.h"

#include <cerrno>

namespace kestrio::Platform {

// The process a pid named when it was pinned; none when no process had it.
class SimulatedProcessControl::Pinned final : public PinnedProcess {
public:
    // With no run, the handle reports not running and answers every signal with notRunning.
    Pinned(SimulatedProcessControl& control, std::optional<Run> run) : control_(control), run_(run) {}

    // Rechecked on each call, so it turns false once the run ends.
    bool isRunning() const override { return run_ && control_.runs(*run_); }
    SignalOutcome send(int signal) override {
        return run_ ? control_.deliver(*run_, signal) : SignalOutcome{SignalOutcome::Kind::notRunning, 0};
    }

private:
    SimulatedProcessControl& control_;
    std::optional<Run> run_;
};

SimulatedProcessControl::SimulatedProcessControl(std::weak_ptr<SimulatedDesktop> desktop,
                                                 std::shared_ptr<Clock> clock, std::int32_t ownPid)
    : desktop_(std::move(desktop)), clock_(std::move(clock)), ownPid_(ownPid) {}

std::shared_ptr<SimulatedProcessControl>
SimulatedProcessControl::of(const std::shared_ptr<SimulatedDesktop>& desktop) {
    // The desktop supplies the pid the control is built with as ownPid.
    return desktop->processControl([&desktop](std::int32_t serverPid) {
        return std::make_shared<SimulatedProcessControl>(desktop, desktop->clock(), serverPid);
    });
}

void SimulatedProcessControl::setReaction(std::int32_t pid, int signal, Reaction reaction) {
    const auto desktop = desktop_.lock();
    const auto process = desktop ? desktop->process(pid) : std::nullopt;
    if (!process) {
        return;
    }
    std::lock_guard guard(mutex_);
    // Keyed by pid and start time, so it never applies to a later process given the same pid; a
    // second call for the same signal replaces the first. Pids with no process are ignored.
    reactions_[{pid, process->startMicros}][signal] = reaction;
}

std::vector<SimulatedProcessControl::Delivery> SimulatedProcessControl::deliveries() const {
    std::lock_guard guard(mutex_);
    return deliveries_.all();
}

std::unique_ptr<PinnedProcess> SimulatedProcessControl::pin(std::int32_t pid) {
    endDueExits();
    const auto desktop = desktop_.lock();
    // A pid of zero or less pins nothing, whatever the desktop holds.
    const auto process = pid > 0 && desktop ? desktop->process(pid) : std::nullopt;
    if (!process) {
        return std::make_unique<Pinned>(*this, std::nullopt);
    }
    return std::make_unique<Pinned>(*this, Run{pid, process->startMicros});
}

bool SimulatedProcessControl::runs(const Run& run) {
    endDueExits();
    const auto desktop = desktop_.lock();
    const auto process = desktop ? desktop->process(run.first) : std::nullopt;
    // A live process under the same pid but with a different start time is another run: false.
    return process && process->startMicros == run.second;
}

SignalOutcome SimulatedProcessControl::deliver(const Run& run, int signal) {
    if (!runs(run)) {
        return {SignalOutcome::Kind::notRunning, 0};
    }
    // Without a reaction set for this run and signal, the process exits at once.
    Reaction reaction = Reaction::exitNow();
    {
        std::lock_guard guard(mutex_);
        if (const auto process = reactions_.find(run); process != reactions_.end()) {
            if (const auto found = process->second.find(signal); found != process->second.end()) {
                reaction = found->second;
            }
        }
        if (reaction.kind == Reaction::Kind::refuse) {
            // A refusal records no delivery and ends nothing.
            return {SignalOutcome::Kind::failed, EPERM};
        }
        // Recorded before any exit, so a delivery that ends the process is still listed.
        deliveries_.add({run.first, run.second, signal, clock_->monotonicNow()});
    }
    // A delay of zero or less ends the process now, after the lock is released.
    if (reaction.kind == Reaction::Kind::exit && reaction.delay <= 0) {
        end(run);
    } else if (reaction.kind == Reaction::Kind::exit) {
        // For example, a delay of 2 sent at monotonic time 10 queues an exit at 12.
        const double at = clock_->monotonicNow() + reaction.delay;
        {
            std::lock_guard guard(mutex_);
            pendingExits_.emplace(at, run);
        }
        if (const auto desktop = desktop_.lock()) {
            // The task holds the desktop weakly, so a pending exit does not keep it alive, and
            // passes the run's start time along with the pid.
            desktop->accessibility().scheduleAt(at, [weakDesktop = desktop_, run](SimulatedAccessibility&) {
                if (const auto owner = weakDesktop.lock()) {
                    owner->endProcess(run.first, run.second);
                }
            });
        }
    }
    return {SignalOutcome::Kind::sent, 0};
}

void SimulatedProcessControl::endDueExits() {
    std::vector<Run> due;
    {
        std::lock_guard guard(mutex_);
        const double now = clock_->monotonicNow();
        // Takes exits from the front while their time has come.
        while (!pendingExits_.empty() && pendingExits_.begin()->first <= now) {
            due.push_back(pendingExits_.begin()->second);
            pendingExits_.erase(pendingExits_.begin());
        }
    }
    // Ends the due runs after the lock is released.
    for (const Run& run : due) {
        end(run);
    }
}

void SimulatedProcessControl::end(const Run& run) const {
    // Does nothing once the desktop is gone.
    if (const auto desktop = desktop_.lock()) {
        desktop->endProcess(run.first, run.second);
    }
}

} // namespace kestrio::Platform
