#pragma once

#include <cstdint>
#include <optional>

namespace kestrio::Platform {

// What sending "signal 0" to a process says about it.
enum class ProcessSignalProbe {
    delivered,     // the process exists and we may signal it
    notPermitted,  // the process exists but belongs to someone else
    noSuchProcess, // no process has this pid
    failed,        // any other failure
    invalidPid,    // a pid of 0 or below: nothing was probed (such a "pid" names process groups)
};

// Start times and liveness of processes, by pid. Any thread may call it while others do: the real probe
// keeps nothing but what it read when made, the simulated one reads the desktop under its lock.
class ProcessProbe {
public:
    virtual ~ProcessProbe() = default;

    // Microseconds since 1970 at which the process started; nothing when it cannot be read. With the
    // pid it identifies one process: the same pid with another start time is another process.
    virtual std::optional<std::uint64_t> startTimeMicros(std::int32_t pid) const = 0;
    virtual ProcessSignalProbe signalProbe(std::int32_t pid) const = 0;

    // Alive: the probe reached the process, or it exists but is not ours to signal.
    bool isAlive(std::int32_t pid) const {
        const ProcessSignalProbe probe = signalProbe(pid);
        return probe == ProcessSignalProbe::delivered || probe == ProcessSignalProbe::notPermitted;
    }
};

} // namespace kestrio::Platform
