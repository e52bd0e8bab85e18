/*
 * Wraps the command runner so that exceptions become ordinary results. `runCapturing` and
 * `runDiscardingOutput` catch `std::exception`. `run` and `runFull` both go through `captured`,
 * which applies the fixed 30-second limit and turns the raw bytes into repaired UTF-8 text.
 */
#include "KestrioMCPCore/Process/Shell.h"

#include "Text/Text.h"

#include <exception>

namespace kestrio::Shell {

namespace {

Result captured(Platform::CommandRunner& runner, const std::string& executable,
                const std::vector<std::string>& arguments, bool captureStderr) {
    const auto outcome = runCapturing(runner, executable, arguments, captureStderr, runTimeoutSeconds);
    // Repair happens here rather than in `runCapturing`, so callers of `runCapturing` still get
    // the raw bytes.
    return {outcome.status, Text::repairedUTF8(outcome.data)};
}

} // namespace

Platform::CommandRunner::Captured runCapturing(Platform::CommandRunner& runner, const std::string& executable,
                                               const std::vector<std::string>& arguments, bool captureStderr,
                                               double timeoutSeconds) {
    try {
        return runner.runCapturing(executable, arguments, captureStderr, timeoutSeconds);
    } catch (const std::exception&) {
        // Out of threads or memory: the call reports a failed launch rather than escaping the tool.
        return {};
    }
}

RunOutcome runDiscardingOutput(Platform::CommandRunner& runner, const std::string& executable,
                               const std::vector<std::string>& arguments, double timeoutSeconds) {
    try {
        return runner.runDiscardingOutput(executable, arguments, timeoutSeconds);
    } catch (const std::exception&) {
        // A thrown exception is reported as `failedToLaunch` with status -1.
        return {RunOutcome::Kind::failedToLaunch, -1};
    }
}

Result run(Platform::CommandRunner& runner, const std::string& executable,
           const std::vector<std::string>& arguments) {
    return captured(runner, executable, arguments, false);
}

Result runFull(Platform::CommandRunner& runner, const std::string& executable,
               const std::vector<std::string>& arguments) {
    return captured(runner, executable, arguments, true);
}

} // namespace kestrio::Shell
