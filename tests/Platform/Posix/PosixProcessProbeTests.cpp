/*
 * Tests PosixProcessProbe: parsing a process's start ticks from a stat line and the boot time from
 * the system's stat text, then the start time, signal probe and liveness of real processes. A
 * process that has ended and been reaped gives noSuchProcess and no start time. Zero and negative
 * numbers give invalidPid.
 */
#include "Platform/Posix/PosixProcessProbe.h"

#include <gtest/gtest.h>

#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

using namespace kestrio;
using Platform::PosixProcessProbe;
using Platform::ProcessSignalProbe;

namespace {

TEST(PosixProcessProbe, ReadsTheStartFieldAfterTheLastParenthesis) {
    // Field 22 is the start time; the command name may hold parentheses and blanks.
    const std::string tail = " S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 987654 20 21\n";
    EXPECT_EQ(PosixProcessProbe::startTicksFromStat("42 (bash)" + tail), 987654u);
    // Parsing starts after the last ")", the one after "c", so "S" is field 3, the numbers 1 to 18
    // are fields 4 to 21, and 987654 is field 22.
    EXPECT_EQ(PosixProcessProbe::startTicksFromStat("42 (a) 1 2 (b) c)" + tail), 987654u);
    EXPECT_FALSE(PosixProcessProbe::startTicksFromStat("42 bash S 1 2 3"));
    // Too few fields after the name to reach field 22.
    EXPECT_FALSE(PosixProcessProbe::startTicksFromStat("42 (bash) S 1 2 3\n"));
    // A negative value in field 22 is refused, not wrapped to an unsigned number.
    EXPECT_FALSE(PosixProcessProbe::startTicksFromStat(
        "42 (x) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 -5 20\n"));

    EXPECT_EQ(PosixProcessProbe::bootTimeFromStat("cpu 1 2\nbtime 1700000000\nprocesses 9\n"), 1700000000u);
    EXPECT_FALSE(PosixProcessProbe::bootTimeFromStat("cpu 1 2\nprocesses 9\n"));
}

TEST(PosixProcessProbe, OwnProcessHasAStableStartTimeInThePast) {
    const PosixProcessProbe probe;
    const auto first = probe.startTimeMicros(::getpid());
    ASSERT_TRUE(first);
    // A second read gives the same microseconds, so the value does not drift between calls.
    EXPECT_EQ(probe.startTimeMicros(::getpid()), first);
    const auto now = static_cast<std::uint64_t>(std::time(nullptr)) * 1'000'000;
    // Now is cut to whole seconds, so one second of slack is allowed above it.
    EXPECT_LE(*first, now + 1'000'000);
    EXPECT_GT(*first, now - 86'400ULL * 365 * 1'000'000);
    EXPECT_EQ(probe.signalProbe(::getpid()), ProcessSignalProbe::delivered);
    EXPECT_TRUE(probe.isAlive(::getpid()));
}

TEST(PosixProcessProbe, EndedAndImpossibleProcesses) {
    const PosixProcessProbe probe;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::_exit(0);
    }
    int status = 0;
    // Reaping the child frees its pid, so it no longer names even a zombie.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(probe.signalProbe(child), ProcessSignalProbe::noSuchProcess);
    EXPECT_FALSE(probe.isAlive(child));
    EXPECT_FALSE(probe.startTimeMicros(child));

    // 0 and negative numbers name process groups; they are never probed.
    for (const std::int32_t pid : {0, -1, -1 * ::getpid()}) {
        EXPECT_EQ(probe.signalProbe(pid), ProcessSignalProbe::invalidPid);
        EXPECT_FALSE(probe.isAlive(pid));
        EXPECT_FALSE(probe.startTimeMicros(pid));
    }
}

} // namespace
