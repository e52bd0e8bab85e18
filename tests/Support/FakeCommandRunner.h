#pragma once

#include "Platform/CommandRunner.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace kestrio::TestSupport {

// A command runner that records every call and answers from a script, for tools whose command line
// is what matters.
class FakeCommandRunner final : public Platform::CommandRunner {
public:
    struct Call {
        std::string executable;
        std::vector<std::string> arguments;
        bool captureStderr = false;
        double timeoutSeconds = 0;
    };

    // Answers every captured run with this status and output.
    void answer(std::int32_t status, std::string output) {
        std::lock_guard lock(mutex_);
        status_ = status;
        output_ = std::move(output);
    }

    Captured runCapturing(const std::string& executable, const std::vector<std::string>& arguments,
                          bool captureStderr, double timeoutSeconds) override {
        std::lock_guard lock(mutex_);
        calls_.push_back({executable, arguments, captureStderr, timeoutSeconds});
        return {status_, output_};
    }

    Outcome runDiscardingOutput(const std::string& executable, const std::vector<std::string>& arguments,
                                double timeoutSeconds) override {
        std::lock_guard lock(mutex_);
        calls_.push_back({executable, arguments, false, timeoutSeconds});
        return {Outcome::Kind::exited, status_};
    }

    std::vector<Call> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    mutable std::mutex mutex_;
    std::int32_t status_ = 0;
    std::string output_;
    std::vector<Call> calls_;
};

} // namespace kestrio::TestSupport
