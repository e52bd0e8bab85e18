#include "Platform/Sim/SimCommandRunner.h"

#include "Platform/Sim/SimDesktop.h"

namespace kestrio::Platform {

SimCommandRunner::SimCommandRunner(std::shared_ptr<SimDesktop> desktop, std::shared_ptr<CommandRunner> fallback)
    : desktop_(std::move(desktop)), fallback_(std::move(fallback)) {}

CommandRunner::Captured SimCommandRunner::runCapturing(const std::string& executable,
                                                       const std::vector<std::string>& arguments,
                                                       bool captureStderr, double timeoutSeconds) {
    if (!fallback_) {
        return {};
    }
    return fallback_->runCapturing(executable, arguments, captureStderr, timeoutSeconds);
}

CommandRunner::Outcome SimCommandRunner::runDiscardingOutput(const std::string& executable,
                                                             const std::vector<std::string>& arguments,
                                                             double timeoutSeconds) {
    if (!fallback_) {
        return {};
    }
    return fallback_->runDiscardingOutput(executable, arguments, timeoutSeconds);
}

} // namespace kestrio::Platform
