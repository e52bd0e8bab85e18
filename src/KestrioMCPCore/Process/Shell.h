#pragma once

#include "Platform/CommandRunner.h"

#include <cstdint>
#include <string>
#include <vector>

// Runs one program as a child process, synchronously and with a time limit, on the command runner the
// caller hands in. Nothing is kept between calls; nothing throws.
namespace kestrio::Shell {

using RunOutcome = Platform::CommandRunner::Outcome;

// A finished run: the termination status (-1 when there is none) and the output as text, with every
// ill-formed UTF-8 sequence replaced by U+FFFD. Not trimmed.
struct Result {
    std::int32_t status = -1;
    std::string output;
};

// The time limit of run and runFull.
inline constexpr double runTimeoutSeconds = 30.0;

// Both output streams to the null device; a timeout of 0 or less only looks whether the child ended.
RunOutcome runDiscardingOutput(Platform::CommandRunner& runner, const std::string& executable,
                               const std::vector<std::string>& arguments, double timeoutSeconds);

// Standard output (and standard error too when `captureStderr`) as the child wrote it, byte for byte;
// status -1 when the child could not be launched.
Platform::CommandRunner::Captured runCapturing(Platform::CommandRunner& runner, const std::string& executable,
                                               const std::vector<std::string>& arguments, bool captureStderr,
                                               double timeoutSeconds);

// Standard output only; standard error to the null device.
Result run(Platform::CommandRunner& runner, const std::string& executable,
           const std::vector<std::string>& arguments);

// Standard output and standard error through one pipe, interleaved as the child wrote them.
Result runFull(Platform::CommandRunner& runner, const std::string& executable,
               const std::vector<std::string>& arguments);

} // namespace kestrio::Shell
