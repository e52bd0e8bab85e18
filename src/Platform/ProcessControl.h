#pragma once

#include <cstdint>
#include <memory>

namespace kestrio::Platform {

// What became of one signal.
struct SignalOutcome {
    enum class Kind {
        sent,       // the pinned process was signalled
        notRunning, // it has exited (a zombie counts) or is not the process pinned: nothing was sent
        failed,     // refused for another reason, `errorNumber` says which (EPERM: not ours to signal)
    };
    Kind kind = Kind::sent;
    int errorNumber = 0; // the errno value when failed, else 0

    bool operator==(const SignalOutcome&) const = default;
};

// One process, pinned at the moment its pid was decided. Every signal and every liveness test
// reaches that process and never another one that gets the same pid later: a process that exited and
// was replaced under its pid reads as not running. When no process had the pid, the pin reads as not
// running; when pinning failed for another reason, it reads as running and every signal fails with
// the pinning's error, so the failure is reported rather than taken for an exit. One caller at a time.
class PinnedProcess {
public:
    virtual ~PinnedProcess() = default;

    // The pinned process has not exited (a zombie waiting for its parent has) and was not replaced.
    virtual bool isRunning() const = 0;
    // Sends `signal` (this machine's numbering) only while isRunning holds.
    virtual SignalOutcome send(int signal) = 0;
};

// Signals to other processes, each one decided before it is sent. Any thread may pin while others do
// (the simulated control guards its reactions under its own lock); each pin serves one caller.
class ProcessControl {
public:
    virtual ~ProcessControl() = default;

    // This very process, which callers refuse to signal.
    virtual std::int32_t ownPid() const = 0;
    // The process that has `pid` now. A pid of 0 or below names process groups, not a process: it
    // pins nothing (not running).
    virtual std::unique_ptr<PinnedProcess> pin(std::int32_t pid) = 0;
};

} // namespace kestrio::Platform
