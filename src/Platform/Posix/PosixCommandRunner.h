#pragma once

#include "Platform/CommandRunner.h"

#include <cstddef>

namespace kestrio::Platform {

// Real child processes: posix_spawn, a pipe drained by a reader thread while the caller waits, and
// the terminate/kill ladder for a child that overstays.
//
// A child is signalled only while it has not been reaped, so a recycled pid is never hit: one waiter
// thread per child notices the exit without reaping (waitid WNOWAIT), then reaps under the same lock
// that guards every signal. Nothing waits for "any child".
class PosixCommandRunner final : public CommandRunner {
public:
    struct GraceTimes {
        double terminate = 2.0; // after the terminate request, before the kill signal
        double kill = 2.0;      // after the kill signal, before giving up
        double reader = 5.0;    // after the child ended, for its pipe to reach its end
    };

    // Output beyond this is drained and dropped, so a flooding child cannot exhaust memory.
    static constexpr std::size_t defaultOutputLimit = 64u << 20;

    PosixCommandRunner() = default;
    explicit PosixCommandRunner(GraceTimes graceTimes, std::size_t outputLimit = defaultOutputLimit)
        : grace_(graceTimes), outputLimit_(outputLimit) {}

    Captured runCapturing(const std::string& executable, const std::vector<std::string>& arguments,
                          bool captureStderr, double timeoutSeconds) override;
    Outcome runDiscardingOutput(const std::string& executable, const std::vector<std::string>& arguments,
                                double timeoutSeconds) override;

private:
    GraceTimes grace_;
    std::size_t outputLimit_ = defaultOutputLimit;
};

} // namespace kestrio::Platform
