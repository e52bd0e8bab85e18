#pragma once

#include "Platform/ProcessProbe.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrio::Platform {

// Processes of this machine: start times from /proc, liveness from kill(pid, 0).
class PosixProcessProbe final : public ProcessProbe {
public:
    PosixProcessProbe();

    std::optional<std::uint64_t> startTimeMicros(std::int32_t pid) const override;
    ProcessSignalProbe signalProbe(std::int32_t pid) const override;

    // The /proc/<pid>/stat line of the process; nothing once it has gone.
    static std::optional<std::string> statOf(std::int32_t pid);
    // Field `number` of a /proc/<pid>/stat line, counted as proc(5) does from 1: one after the command
    // name (3 on, the state first). The name in parentheses may hold anything, ")" and blanks included,
    // so fields are counted after the last ")". Nothing when the line has no such field.
    static std::optional<std::string_view> statField(std::string_view stat, int number);
    // The same field read as a whole number; nothing when it is not one.
    static std::optional<std::uint64_t> statNumber(std::string_view stat, int number);
    // The program a process was started from: the path it had then, and whether the file now at that
    // path is another one than the file the process runs, or none. Nothing once the process has gone.
    struct StartedProgram {
        std::string path;
        bool replaced = false;
    };
    static std::optional<StartedProgram> startedProgramOf(std::int32_t pid);
    // The start field of a /proc/<pid>/stat line (clock ticks since boot).
    static std::optional<std::uint64_t> startTicksFromStat(std::string_view stat);
    // The "btime" line of /proc/stat (seconds since 1970 at boot).
    static std::optional<std::uint64_t> bootTimeFromStat(std::string_view stat);

private:
    // Read once: the kernel derives "btime" from the wall clock, so reading it again after a clock
    // step would give every running process a new start time, as if each had been replaced.
    std::optional<std::uint64_t> bootSeconds_;
};

} // namespace kestrio::Platform
