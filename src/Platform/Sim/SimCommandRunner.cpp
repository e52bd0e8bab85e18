/*
 * Runs commands for a simulated desktop by passing every call unchanged to a fallback runner: the
 * one given, or else a new PosixCommandRunner. The desktop pointer is held alongside it.
 */
#include "Platform/Sim/SimCommandRunner.h"

#include "Platform/Posix/PosixCommandRunner.h"
#include "Platform/Sim/SimDesktop.h"

namespace kestrio::Platform {

SimCommandRunner::SimCommandRunner(std::shared_ptr<SimDesktop> desktop, std::shared_ptr<CommandRunner> fallback)
    : desktop_(std::move(desktop)),
      fallback_(fallback ? std::move(fallback) : std::make_shared<PosixCommandRunner>()) {}

CommandRunner::Captured SimCommandRunner::runCapturing(const std::string& executable,
                                                       const std::vector<std::string>& arguments,
                                                       bool captureStderr, double timeoutSeconds) {
    return fallback_->runCapturing(executable, arguments, captureStderr, timeoutSeconds);
}

CommandRunner::Outcome SimCommandRunner::runDiscardingOutput(const std::string& executable,
                                                             const std::vector<std::string>& arguments,
                                                             double timeoutSeconds) {
    return fallback_->runDiscardingOutput(executable, arguments, timeoutSeconds);
}

} // namespace kestrio::Platform
