/*
 * Simulates a process table for signalling code. start gives each pid a new, rising start time.
 * pin copies that start time into a Pinned handle, or 0 when the pid is non-positive, unknown or
 * ended, and also when pinning is set to fail. The handle's isRunning and send call back into runs
 * and deliver, which match the copied start time against the table's current one, so a handle
 * pinned before a restart at the same pid sees the newer process as not running. deliver looks up
 * the process's reaction, records the signal with the clock's monotonic time, and ends the process
 * at once or through a clock event.
 */
#include "Support/FakeProcessControl.h"

#include <cerrno>

namespace kestrio::TestSupport {

using Platform::SignalOutcome;

class FakeProcessControl::Pinned final : public Platform::PinnedProcess {
public:
    // `startTime` 0: nothing was pinned; with `pinError`, pinning failed.
    Pinned(FakeProcessControl& control, std::int32_t pid, std::uint64_t startTime, int pinError)
        : control_(control), pid_(pid), startTime_(startTime), pinError_(pinError) {}

    // With a pin error the handle reports the process as running without consulting the table, so
    // only send shows the error.
    bool isRunning() const override { return pinError_ != 0 || control_.runs(pid_, startTime_); }

    SignalOutcome send(int signal) override {
        if (pinError_ != 0) {
            // Nothing is recorded in deliveries for a failed pin.
            return {SignalOutcome::Kind::failed, pinError_};
        }
        return control_.deliver(pid_, startTime_, signal);
    }

private:
    FakeProcessControl& control_;
    std::int32_t pid_;
    std::uint64_t startTime_;
    int pinError_;
};

FakeProcessControl::FakeProcessControl(std::shared_ptr<Platform::FakeClock> clock, std::int32_t ownPid)
    : clock_(std::move(clock)), ownPid_(ownPid) {}

std::uint64_t FakeProcessControl::start(std::int32_t pid, std::map<int, Reaction> reactions) {
    // Start times count up from 1, so 0 never matches a real process. A second start at pid 5 gets
    // 2, which a handle holding 1 no longer matches.
    processes_[pid] = Process{++lastStartTime_, std::move(reactions), true};
    return lastStartTime_;
}

void FakeProcessControl::exit(std::int32_t pid) {
    const auto found = processes_.find(pid);
    if (found != processes_.end()) {
        found->second.running = false;
    }
}

bool FakeProcessControl::isRunning(std::int32_t pid) const {
    const auto found = processes_.find(pid);
    return found != processes_.end() && found->second.running;
}

std::unique_ptr<Platform::PinnedProcess> FakeProcessControl::pin(std::int32_t pid) {
    if (pinError_ != 0) {
        // While failPinning is set, the pid is not looked up at all.
        return std::make_unique<Pinned>(*this, pid, 0, pinError_);
    }
    const auto found = processes_.find(pid);
    // A start time of 0 makes runs answer false, so a handle for pid 0 or below, or for an absent
    // process, reports notRunning on send.
    const bool pinnable = pid > 0 && found != processes_.end() && found->second.running;
    return std::make_unique<Pinned>(*this, pid, pinnable ? found->second.startTime : 0, 0);
}

bool FakeProcessControl::runs(std::int32_t pid, std::uint64_t startTime) const {
    const auto found = processes_.find(pid);
    // All four must hold; a process that ended keeps its entry, so only running tells it apart.
    return startTime != 0 && found != processes_.end() && found->second.startTime == startTime &&
           found->second.running;
}

SignalOutcome FakeProcessControl::deliver(std::int32_t pid, std::uint64_t startTime, int signal) {
    if (!runs(pid, startTime)) {
        return {SignalOutcome::Kind::notRunning, 0};
    }
    Process& process = processes_.at(pid);
    const auto reaction = process.reactions.find(signal);
    // A signal missing from the map falls back to exitNow, as start promises.
    const Reaction react = reaction == process.reactions.end() ? Reaction::exitNow() : reaction->second;
    if (react.kind == Reaction::Kind::refuse) {
        // A refusal returns before the delivery is recorded, so deliveries lists only signals that
        // got through.
        return {SignalOutcome::Kind::failed, EPERM};
    }
    deliveries_.push_back({pid, startTime, signal, clock_->monotonicNow()});
    // An ignore reaction is recorded but falls through both branches, leaving the process running.
    if (react.kind == Reaction::Kind::exit && react.delay <= 0) {
        process.running = false;
    } else if (react.kind == Reaction::Kind::exit) {
        // The event re-checks runs with the captured start time, so a later process started at the
        // same pid is not ended by this older signal. It captures this, so it reaches this object
        // whenever the clock fires it.
        clock_->scheduleAfter(react.delay, [this, pid, startTime] {
            if (runs(pid, startTime)) {
                processes_.at(pid).running = false;
            }
        });
    }
    return {SignalOutcome::Kind::sent, 0};
}

} // namespace kestrio::TestSupport
