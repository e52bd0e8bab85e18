/*
 * Tests PosixCommandRunner with real /bin/sh children. The cases cover launch failures, exit
 * status and signal reporting, stdout with optional stderr capture, verbatim arguments,
 * descriptors passed to children, draining of large output and the output limit, the move from
 * terminate to kill on timeout, a grandchild holding the pipe, and concurrent calls. In these
 * tests runCapturing reports -1 when nothing ran and the signal number when a signal ended the
 * child. runDiscardingOutput reports an Outcome kind with the status.
 */
#include "Platform/Posix/PosixCommandRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <limits>
#include <set>
#include <sstream>

namespace kestrio::Platform {
namespace {

using Kind = CommandRunner::Outcome::Kind;

// Real /bin/sh children with short grace times, so the ladder runs in about a second. Timeouts leave the
// shell time to start (it must print or trap first), and upper bounds only prove that the children's long
// sleeps were not waited for, so a loaded machine does not fail them.
class PosixCommandRunnerTest : public ::testing::Test {
protected:
    static constexpr std::size_t outputLimit = 1 << 20;
    // Three short grace times in seconds keep each timeout test near a second. The output limit is
    // 1 MiB, 1,048,576 bytes.
    PosixCommandRunner runner{PosixCommandRunner::GraceTimes{0.2, 0.2, 0.3}, outputLimit};

    // Runs a script through /bin/sh -c, without stderr and with a 5 second timeout by default.
    CommandRunner::Captured sh(const std::string& script, bool captureStderr = false, double timeout = 5) {
        return runner.runCapturing("/bin/sh", {"-c", script}, captureStderr, timeout);
    }

    // Uses the steady clock so that changes to the wall clock cannot distort the measured time.
    template <typename Body> static double secondsTaken(Body body) {
        const auto start = std::chrono::steady_clock::now();
        body();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

TEST_F(PosixCommandRunnerTest, ProgramsThatCannotStartFailToLaunch) {
    // An absolute path that does not exist, the bare name "sh", the relative "bin/sh", an empty
    // path and a file that is not executable must all fail to launch. Each gives status -1 and no
    // data.
    for (const std::string path : {"/nonexistent/program", "sh", "bin/sh", "", "/etc/passwd"}) {
        SCOPED_TRACE(path);
        const auto captured = runner.runCapturing(path, {}, true, 1);
        EXPECT_EQ(captured.status, -1);
        EXPECT_EQ(captured.data, "");
        EXPECT_EQ(runner.runDiscardingOutput(path, {}, 1).kind, Kind::failedToLaunch);
    }
    // An argument with a NUL cannot reach a child intact, so nothing is run.
    EXPECT_EQ(runner.runCapturing("/bin/echo", {std::string("a\0b", 3)}, false, 1).status, -1);
}

TEST_F(PosixCommandRunnerTest, ExitStatusAndOutputChannels) {
    const auto line = sh("echo one line; exit 3");
    EXPECT_EQ(line.status, 3);
    EXPECT_EQ(line.data, "one line\n");

    EXPECT_EQ(sh("echo oops >&2", false).data, "");
    EXPECT_EQ(sh("echo oops >&2", true).data, "oops\n");
    EXPECT_EQ(sh("echo a; echo b >&2; echo c", true).data, "a\nb\nc\n");

    // $$ is the shell's own process id, so the shell signals itself and the status is the signal
    // number.
    EXPECT_EQ(sh("kill -USR1 $$").status, SIGUSR1);
    EXPECT_EQ(runner.runDiscardingOutput("/bin/sh", {"-c", "exit 7"}, 5),
              (CommandRunner::Outcome{Kind::exited, 7}));
}

TEST_F(PosixCommandRunnerTest, ArgumentsReachTheChildVerbatim) {
    // "sh" becomes $0, so "$@" holds the remaining arguments, each printed and followed by "|".
    // Quoting keeps $HOME and * literal, and the empty argument shows as "||".
    const auto captured = runner.runCapturing(
        "/bin/sh", {"-c", "printf '%s|' \"$@\"", "sh", "a b", "$HOME", "*", "", "-x", "line\nbreak"}, false,
        5);
    EXPECT_EQ(captured.data, "a b|$HOME|*||-x|line\nbreak|");
}

// The runner's own descriptors (pipe, null device, reader wake-up) never reach the child; whatever
// this test process itself holds open without close-on-exec may.
TEST_F(PosixCommandRunnerTest, ChildInheritsNoDescriptorOfTheRunner) {
    // Starts from stdin, stdout and stderr and adds each descriptor this process holds without
    // FD_CLOEXEC, since any child inherits those.
    std::set<std::string> expected = {"0", "1", "2"};
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags != -1 && (flags & FD_CLOEXEC) == 0) {
            expected.insert(std::to_string(fd));
        }
    }
    // $$ is the child shell's pid, so ls lists the shell's descriptors rather than its own.
    const auto captured = sh("ls /proc/$$/fd", true);
    std::set<std::string> fds;
    std::istringstream lines(captured.data);
    for (std::string fd; std::getline(lines, fd);) {
        fds.insert(fd);
    }
    EXPECT_EQ(fds, expected) << captured.data;
}

TEST_F(PosixCommandRunnerTest, LargeOutputIsDrainedWhileTheChildRuns) {
    // 1,000,000 bytes is under the 1,048,576 byte limit, so it arrives whole.
    EXPECT_EQ(sh("head -c 1000000 /dev/zero").data.size(), 1'000'000u);
    // A flood is drained to its end (the child exits normally) but kept only up to the limit.
    const auto flood = sh("head -c 3000000 /dev/zero; exit 5");
    EXPECT_EQ(flood.status, 5);
    // 3,000,000 bytes are produced, and the data is cut to exactly the limit.
    EXPECT_EQ(flood.data.size(), outputLimit);
}

TEST_F(PosixCommandRunnerTest, OverdueChildIsTerminatedAndReportsTheSignal) {
    CommandRunner::Captured captured;
    // exec replaces the shell with sleep, so the terminate signal from the 0.5 second timeout
    // reaches sleep itself. The line printed before that is kept.
    const double taken = secondsTaken([&] { captured = sh("echo started; exec sleep 10", false, 0.5); });
    EXPECT_EQ(captured.status, SIGTERM);
    EXPECT_EQ(captured.data, "started\n");
    EXPECT_LT(taken, 3.0);
}

TEST_F(PosixCommandRunnerTest, ChildIgnoringTerminateIsKilled) {
    CommandRunner::Captured captured;
    // The shell ignores TERM and spins, so only the kill signal stops it. The lower bound of 0.7
    // seconds is the 0.5 second timeout plus 0.2 seconds before killing.
    const double taken =
        secondsTaken([&] { captured = sh("trap '' TERM; echo stubborn; while :; do :; done", false, 0.5); });
    EXPECT_EQ(captured.status, SIGKILL);
    EXPECT_EQ(captured.data, "stubborn\n");
    EXPECT_GE(taken, 0.7);
    EXPECT_LT(taken, 3.0);
}

TEST_F(PosixCommandRunnerTest, GrandchildHoldingThePipeCostsOnlyTheReaderGrace) {
    CommandRunner::Captured captured;
    // The shell exits 4 at once while the background sleep holds the pipe's write end for 2
    // seconds. The bounds of 0.3 to 1.9 seconds show the runner stopped waiting on the pipe before
    // sleep ended, and "lost" is expected not to appear in the data.
    const double taken = secondsTaken([&] { captured = sh("echo lost; sleep 2 & exit 4"); });
    EXPECT_EQ(captured.status, 4);
    EXPECT_EQ(captured.data, "");
    EXPECT_GE(taken, 0.3);
    EXPECT_LT(taken, 1.9);
}

TEST_F(PosixCommandRunnerTest, DiscardingRunTimesOutForAnyNonPositiveOrBrokenTimeout) {
    // Zero, negative, NaN and negative infinity timeouts all time out at once. exec makes sleep
    // the process that receives SIGTERM.
    for (const double timeout : {0.0, -5.0, std::nan(""), -std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(timeout);
        CommandRunner::Outcome outcome;
        const double taken = secondsTaken([&] {
            outcome = runner.runDiscardingOutput("/bin/sh", {"-c", "exec sleep 10"}, timeout);
        });
        EXPECT_EQ(outcome.kind, Kind::timedOut);
        EXPECT_EQ(outcome.status, SIGTERM); // the stopped child's own status
        EXPECT_LT(taken, 3.0);
    }
}

TEST_F(PosixCommandRunnerTest, DiscardingRunWaitsOnlyBrieflyAfterTheKillSignal) {
    CommandRunner::Outcome outcome;
    const double taken = secondsTaken([&] {
        // With TERM ignored, the child is stopped by the kill signal and the call must still
        // finish within 3 seconds.
        outcome = runner.runDiscardingOutput("/bin/sh", {"-c", "trap '' TERM; while :; do :; done"}, 0.5);
    });
    EXPECT_EQ(outcome.kind, Kind::timedOut);
    EXPECT_EQ(outcome.status, SIGKILL);
    EXPECT_LT(taken, 3.0);
}

TEST_F(PosixCommandRunnerTest, ConcurrentCallsKeepTheirOwnOutput) {
    std::vector<std::future<CommandRunner::Captured>> calls;
    for (int i = 0; i < 8; ++i) {
        // Each call captures its own i and must get back its own echoed number and exit status,
        // whatever order the eight calls run in.
        calls.push_back(std::async(std::launch::async, [this, i] {
            return sh("echo " + std::to_string(i) + "; exit " + std::to_string(i));
        }));
    }
    for (int i = 0; i < 8; ++i) {
        const auto captured = calls[static_cast<std::size_t>(i)].get();
        EXPECT_EQ(captured.status, i);
        EXPECT_EQ(captured.data, std::to_string(i) + "\n");
    }
}

} // namespace
} // namespace kestrio::Platform
