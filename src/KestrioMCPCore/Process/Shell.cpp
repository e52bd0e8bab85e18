#include "KestrioMCPCore/Process/Shell.h"

#include "Platform/Services.h"
#include "Text/Text.h"

#include <exception>

namespace kestrio::Shell {

namespace {

Platform::CommandRunner* processRunner() { return Platform::processServices().commandRunner.get(); }

Result captured(Platform::CommandRunner* runner, const std::string& executable,
                const std::vector<std::string>& arguments, bool captureStderr) {
    if (runner == nullptr) {
        return {};
    }
    try {
        auto outcome = runner->runCapturing(executable, arguments, captureStderr, runTimeoutSeconds);
        return {outcome.status, Text::repairedUTF8(outcome.data)};
    } catch (const std::exception&) {
        // Out of threads or memory: the call reports a failed launch rather than escaping the tool.
        return {};
    }
}

RunOutcome discarding(Platform::CommandRunner* runner, const std::string& executable,
                      const std::vector<std::string>& arguments, double timeoutSeconds) {
    if (runner == nullptr) {
        return {RunOutcome::Kind::failedToLaunch, -1};
    }
    try {
        return runner->runDiscardingOutput(executable, arguments, timeoutSeconds);
    } catch (const std::exception&) {
        return {RunOutcome::Kind::failedToLaunch, -1};
    }
}

} // namespace

RunOutcome runDiscardingOutput(Platform::CommandRunner& runner, const std::string& executable,
                               const std::vector<std::string>& arguments, double timeoutSeconds) {
    return discarding(&runner, executable, arguments, timeoutSeconds);
}

RunOutcome runDiscardingOutput(const std::string& executable, const std::vector<std::string>& arguments,
                               double timeoutSeconds) {
    return discarding(processRunner(), executable, arguments, timeoutSeconds);
}

Result run(Platform::CommandRunner& runner, const std::string& executable, const std::vector<std::string>& arguments) {
    return captured(&runner, executable, arguments, false);
}

Result run(const std::string& executable, const std::vector<std::string>& arguments) {
    return captured(processRunner(), executable, arguments, false);
}

Result runFull(Platform::CommandRunner& runner, const std::string& executable,
               const std::vector<std::string>& arguments) {
    return captured(&runner, executable, arguments, true);
}

Result runFull(const std::string& executable, const std::vector<std::string>& arguments) {
    return captured(processRunner(), executable, arguments, true);
}

} // namespace kestrio::Shell
