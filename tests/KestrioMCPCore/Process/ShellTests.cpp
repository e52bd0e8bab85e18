/*
 * Runs Shell's three entry points against a real POSIX runner and against a fake one. run captures
 * only standard output, runFull also captures standard error, and runDiscardingOutput returns an
 * outcome kind instead of text. A missing program or a runner that throws gives status -1 with
 * empty output, or the failedToLaunch kind, instead of an exception. The fake runner records each
 * call, so the timeout and the stderr choice that Shell passes can be checked.
 */
#include "KestrioMCPCore/Process/Shell.h"
#include "Platform/Posix/PosixCommandRunner.h"
#include "Support/FakeCommandRunner.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

using Kind = Shell::RunOutcome::Kind;

TEST(Shell, RunAndRunFullDifferInWhereStandardErrorGoes) {
    Platform::PosixCommandRunner runner;
    const std::vector<std::string> script = {"-c", "echo out; echo err >&2; exit 3"};
    // The script's exit status 3 comes back unchanged, and the line written to standard error is
    // dropped.
    const auto plain = Shell::run(runner, "/bin/sh", script);
    EXPECT_EQ(plain.status, 3);
    EXPECT_EQ(plain.output, "out\n");
    const auto full = Shell::runFull(runner, "/bin/sh", script);
    EXPECT_EQ(full.output, "out\nerr\n");
}

TEST(Shell, OutputThatIsNotUTF8IsRepairedNotRejected) {
    Platform::PosixCommandRunner runner;
    // The shell's printf turns octal 377 into byte 0xFF, which is not valid UTF-8, so Shell
    // replaces it with U+FFFD and keeps the bytes around it.
    const auto result = Shell::run(runner, "/bin/sh", {"-c", "printf 'a\\377b'"});
    EXPECT_EQ(result.output, "a\xEF\xBF\xBD"
                             "b");
}

TEST(Shell, MissingProgramsAndFailingRunnersGiveTheNoStatusAnswer) {
    Platform::PosixCommandRunner runner;
    const auto missing = Shell::run(runner, "/nonexistent/tool", {});
    EXPECT_EQ(missing.status, -1);
    EXPECT_EQ(missing.output, "");
    EXPECT_EQ(Shell::runDiscardingOutput(runner, "/nonexistent/tool", {}, 1).kind, Kind::failedToLaunch);

    TestSupport::FakeCommandRunner throwing;
    throwing.throwOnRun();
    EXPECT_EQ(Shell::runFull(throwing, "/bin/true", {}).status, -1);
    EXPECT_EQ(Shell::runDiscardingOutput(throwing, "/bin/true", {}, 1).kind, Kind::failedToLaunch);
}

TEST(Shell, CapturingRunsGetThirtySecondsAndDiscardingRunsTheirOwnTimeout) {
    TestSupport::FakeCommandRunner runner;
    Shell::run(runner, "/bin/x", {"a"});
    Shell::runFull(runner, "/bin/x", {"b"});
    Shell::runDiscardingOutput(runner, "/bin/x", {"c"}, 2.5);
    const auto calls = runner.calls();
    ASSERT_EQ(calls.size(), 3u);
    // Both capturing calls use a fixed 30-second timeout, whatever the caller wants; only
    // runDiscardingOutput takes its timeout from the caller.
    EXPECT_EQ(calls[0].timeoutSeconds, 30.0);
    EXPECT_FALSE(calls[0].captureStderr);
    EXPECT_EQ(calls[1].timeoutSeconds, 30.0);
    EXPECT_TRUE(calls[1].captureStderr);
    EXPECT_EQ(calls[2].timeoutSeconds, 2.5);
}

} // namespace
} // namespace kestrio
