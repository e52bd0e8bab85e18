#pragma once

#include "Platform/CommandRunner.h"

#include <memory>

namespace kestrio::Platform {

class SimulatedDesktop;

// Answers the programs the simulated desktop stands in for (/usr/bin/open and /usr/bin/xcrun simctl)
// from the desktop's state; every other program runs on the fallback runner, and fails to launch when
// there is none. A command the real runner refuses (not isLaunchable) is a failed launch here too, so a
// simulated program never acts on an argument that only its text up to a NUL made look valid.
class SimulatedCommandRunner final : public CommandRunner {
public:
    SimulatedCommandRunner(std::shared_ptr<SimulatedDesktop> desktop,
                           std::shared_ptr<CommandRunner> fallback);

    Captured runCapturing(const std::string& executable, const std::vector<std::string>& arguments,
                          bool captureStderr, double timeoutSeconds) override;
    Outcome runDiscardingOutput(const std::string& executable, const std::vector<std::string>& arguments,
                                double timeoutSeconds) override;

    // Whether the program at this path is answered by the desktop.
    static bool simulates(const std::string& executable);

private:
    // Whether the command runs at all, here or on the fallback; any other is a failed launch.
    bool launches(const std::string& executable, const std::vector<std::string>& arguments) const;

    std::shared_ptr<SimulatedDesktop> desktop_;
    std::shared_ptr<CommandRunner> fallback_;
};

} // namespace kestrio::Platform
