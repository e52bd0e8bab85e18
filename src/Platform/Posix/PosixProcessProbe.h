#pragma once

#include "Platform/ProcessProbe.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrio::Platform {

// Processes of this machine: start times from /proc, liveness from kill(pid, 0).
class PosixProcessProbe final : public ProcessProbe {
public:
    std::optional<std::uint64_t> startTimeMicros(std::int32_t pid) const override;
    ProcessSignalProbe signalProbe(std::int32_t pid) const override;

    // The start field of a /proc/<pid>/stat line (clock ticks since boot). The command name in
    // parentheses may hold anything, ")" and blanks included, so fields are counted after the last ")".
    static std::optional<std::uint64_t> startTicksFromStat(std::string_view stat);
    // The "btime" line of /proc/stat (seconds since 1970 at boot).
    static std::optional<std::uint64_t> bootTimeFromStat(std::string_view stat);
};

} // namespace kestrio::Platform
