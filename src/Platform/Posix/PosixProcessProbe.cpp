/*
 * Reads process facts from /proc: the raw stat line of a process, its fields counted past the
 * command name, its start time in microseconds since 1970, and the program it was started from.
 * The boot time is read once, at construction, and every start time is built on it, so
 * startTimeMicros gives nothing when /proc/stat could not be read then. Liveness comes from kill
 * with signal 0, which checks the process without delivering anything.
 */
#include "Platform/Posix/PosixProcessProbe.h"

#include "Platform/Posix/FileIdentity.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace kestrio::Platform {

namespace {

constexpr std::string_view deletedSuffix = " (deleted)";

// Both files are small; a read that would run past this is not a /proc file we understand.
constexpr std::size_t readLimit = 64 * 1024;

std::optional<std::string> readSmallFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string content;
    char buffer[4096];
    // The cap is checked between reads, so content may overshoot it by less than one buffer; a
    // failing read ends the loop as end of file does, keeping what came so far.
    while (content.size() < readLimit) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        content.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return content;
}

std::optional<std::uint64_t> parseUnsigned(std::string_view digits) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole view must be digits: "12x", "-1" and a value past 2^64 - 1 all give nothing.
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<std::string> PosixProcessProbe::statOf(std::int32_t pid) {
    return readSmallFile("/proc/" + std::to_string(pid) + "/stat");
}

std::optional<std::string_view> PosixProcessProbe::statField(std::string_view stat, int number) {
    const std::size_t close = stat.rfind(')');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    int field = 2; // the name
    std::size_t position = close + 1;
    while (position < stat.size()) {
        while (position < stat.size() && stat[position] == ' ') {
            ++position;
        }
        const std::size_t end = std::min(stat.find_first_of(" \n", position), stat.size());
        if (end == position) {
            return std::nullopt;
        }
        // Trace of "7 (a) b) S 1": counting starts after the last ")", so "S" becomes field 3 and
        // "1" field 4.
        if (++field == number) {
            return stat.substr(position, end - position);
        }
        position = end;
        // The line ends at its newline; nothing after it is counted as a field.
        if (position < stat.size() && stat[position] == '\n') {
            break;
        }
    }
    return std::nullopt;
}

std::optional<std::uint64_t> PosixProcessProbe::statNumber(std::string_view stat, int number) {
    const std::optional<std::string_view> field = statField(stat, number);
    return field ? parseUnsigned(*field) : std::nullopt;
}

std::optional<std::uint64_t> PosixProcessProbe::startTicksFromStat(std::string_view stat) {
    constexpr int startField = 22;
    return statNumber(stat, startField);
}

std::optional<std::uint64_t> PosixProcessProbe::bootTimeFromStat(std::string_view stat) {
    constexpr std::string_view key = "btime ";
    std::size_t lineStart = 0;
    while (lineStart < stat.size()) {
        const std::size_t lineEnd = std::min(stat.find('\n', lineStart), stat.size());
        const std::string_view line = stat.substr(lineStart, lineEnd - lineStart);
        if (line.starts_with(key)) {
            return parseUnsigned(line.substr(key.size()));
        }
        lineStart = lineEnd + 1;
    }
    return std::nullopt;
}

PosixProcessProbe::PosixProcessProbe() {
    if (const auto system = readSmallFile("/proc/stat")) {
        bootSeconds_ = bootTimeFromStat(*system);
    }
}

std::optional<std::uint64_t> PosixProcessProbe::startTimeMicros(std::int32_t pid) const {
    if (pid <= 0 || !bootSeconds_) {
        return std::nullopt;
    }
    const auto stat = statOf(pid);
    if (!stat) {
        return std::nullopt;
    }
    const auto ticks = startTicksFromStat(*stat);
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (!ticks || ticksPerSecond <= 0) {
        return std::nullopt;
    }
    const auto perSecond = static_cast<std::uint64_t>(ticksPerSecond);
    // Whole seconds and the remainder apart, so the microseconds cannot overflow for any real uptime.
    const std::uint64_t sinceBoot =
        (*ticks / perSecond) * 1'000'000 + (*ticks % perSecond) * 1'000'000 / perSecond;
    // Example: 12345 ticks at 100 per second give 123 s and 45 ticks, 123450000 µs since boot,
    // which is added to the boot time in microseconds.
    return *bootSeconds_ * 1'000'000 + sinceBoot;
}

ProcessSignalProbe PosixProcessProbe::signalProbe(std::int32_t pid) const {
    if (pid <= 0) {
        return ProcessSignalProbe::invalidPid;
    }
    // Signal 0 delivers nothing and only checks that the pid exists and may be signalled; a pid of
    // 0 or below would address process groups, which is why such pids were refused above.
    if (::kill(pid, 0) == 0) {
        return ProcessSignalProbe::delivered;
    }
    switch (errno) {
    case EPERM:
        return ProcessSignalProbe::notPermitted;
    case ESRCH:
        return ProcessSignalProbe::noSuchProcess;
    default:
        return ProcessSignalProbe::failed;
    }
}

// The link to a process's executable names the file it was started from, with " (deleted)" after it once
// that name has been removed or renamed over (the file may live on under another name); following the
// link reaches the file the process runs.
std::optional<PosixProcessProbe::StartedProgram> PosixProcessProbe::startedProgramOf(std::int32_t pid) {
    char buffer[PATH_MAX];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t length = ::readlink(link.c_str(), buffer, sizeof buffer);
    // A length that fills the buffer may have been cut short, so it counts as unreadable.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) {
        return std::nullopt;
    }
    std::string path(buffer, static_cast<std::size_t>(length));
    const std::optional<FileIdentity> running = FileIdentity::at(link);
    std::optional<FileIdentity> atPath = FileIdentity::at(path);
    // The suffix is stripped only when the path as read names some other file, so a program whose
    // real name ends in " (deleted)" still matches and keeps it. Example: "/usr/bin/tool
    // (deleted)" with a new file at /usr/bin/tool gives that path and replaced true.
    if (running && atPath != running && path.ends_with(deletedSuffix)) {
        path.resize(path.size() - deletedSuffix.size());
        atPath = FileIdentity::at(path);
    }
    // When the running file cannot be identified, replaced stays false.
    return StartedProgram{std::move(path), running && atPath != running};
}

} // namespace kestrio::Platform
