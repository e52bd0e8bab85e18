#pragma once

#include "Platform/Clock.h"
#include "Platform/ProcessControl.h"
#include "Platform/Simulated/RecentRecords.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace kestrio::Platform {

class SimulatedDesktop;

// How a simulated process answers one signal.
struct SimulatedSignalReaction {
    enum class Kind { exit, ignore, refuse };
    Kind kind = Kind::exit;
    double delay = 0; // for exit: seconds from the signal to the exit

    static SimulatedSignalReaction exitNow() { return {Kind::exit, 0}; }
    static SimulatedSignalReaction exitAfter(double seconds) { return {Kind::exit, seconds}; }
    static SimulatedSignalReaction ignore() { return {Kind::ignore, 0}; }
    // EPERM, as a process of another user answers.
    static SimulatedSignalReaction refuse() { return {Kind::refuse, 0}; }
};

// Signals on the simulated desktop: they reach the desktop's own processes only, each answering as its
// reactions say (a signal without a reaction ends it at once), and no real signal is ever sent. A
// process that exits ends everywhere the desktop shows it: workspace, window list, accessibility trees
// and process probe. Pinning keeps the start time the pid had, so a process that took the pid since
// reads as not running and gets nothing. "This process", which callers refuse to signal, is a process
// of the desktop too: the server's own, added when the control is made.
//
// One per desktop, which keeps it (of). Any thread; its own lock is never held
// while it calls the desktop. A delayed exit happens at its time on the desktop's
// timeline (during a sleep of a FakeClock, else at the next accessibility call), and at the latest when
// the control is next asked about the process.
class SimulatedProcessControl final : public ProcessControl {
public:
    using Reaction = SimulatedSignalReaction;

    // One signal that reached a process.
    struct Delivery {
        std::int32_t pid = 0;
        std::int64_t startMicros = 0;
        int signal = 0;
        double time = 0; // monotonic

        bool operator==(const Delivery&) const = default;
    };

    SimulatedProcessControl(std::weak_ptr<SimulatedDesktop> desktop, std::shared_ptr<Clock> clock,
                            std::int32_t ownPid);
    // The desktop's control, made on first use together with the process that stands for the server.
    static std::shared_ptr<SimulatedProcessControl> of(const std::shared_ptr<SimulatedDesktop>& desktop);

    // How the process running under `pid` now answers `signal` from now on; nothing when none runs.
    void setReaction(std::int32_t pid, int signal, Reaction reaction);
    // The most recent deliveries, oldest first (a bounded number).
    std::vector<Delivery> deliveries() const;

    std::int32_t ownPid() const override { return ownPid_; }
    std::unique_ptr<PinnedProcess> pin(std::int32_t pid) override;

private:
    class Pinned;
    // A process run: its pid and start time.
    using Run = std::pair<std::int32_t, std::int64_t>;

    bool runs(const Run& run);
    SignalOutcome deliver(const Run& run, int signal);
    // Ends the processes whose delayed exit has come.
    void endDueExits();
    void end(const Run& run) const;

    std::weak_ptr<SimulatedDesktop> desktop_;
    std::shared_ptr<Clock> clock_;
    const std::int32_t ownPid_;
    mutable std::mutex mutex_;
    std::map<Run, std::map<int, Reaction>> reactions_;
    std::multimap<double, Run> pendingExits_;
    RecentRecords<Delivery> deliveries_;
};

} // namespace kestrio::Platform
