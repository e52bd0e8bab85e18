#pragma once

#include "Platform/ProcessProbe.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrio::Platform {

// Processes of this machine: start times from /proc, liveness from kill(pid, 0).
class PosixProcessProbe final : public ProcessProbe {
public:
    PosixProcessProbe();

    std::optional<std::uint64_t> startTimeMicros(std::int32_t pid) const override;
    ProcessSignalProbe signalProbe(std::int32_t pid) const override;

    // The start field of a /proc/<pid>/stat line (clock ticks since boot). The command name in
    // parentheses may hold anything, ")" and blanks included, so fields are counted after the last ")".
    static std::optional<std::uint64_t> startTicksFromStat(std::string_view stat);
    // The "btime" line of /proc/stat (seconds since 1970 at boot).
    static std::optional<std::uint64_t> bootTimeFromStat(std::string_view stat);

private:
    // Read once: the kernel derives "btime" from the wall clock, so reading it again after a clock
    // step would give every running process a new start time, as if each had been replaced.
    std::optional<std::uint64_t> bootSeconds_;
};

} // namespace kestrio::Platform
