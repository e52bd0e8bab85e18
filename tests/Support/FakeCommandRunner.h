#pragma once

#include "Platform/CommandRunner.h"

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrio::TestSupport {

// A command runner that runs nothing: it records every call and answers what the test scripted (by
// default status 0 and no output, a child that exited 0), or throws as a runner out of threads does.
class FakeCommandRunner final : public Platform::CommandRunner {
public:
    struct Call {
        std::string executable;
        std::vector<std::string> arguments;
        bool captureStderr = false;
        double timeoutSeconds = 0;
    };

    // Answers every captured run with this status and output, and every discarding run with a child
    // that exited with the status.
    void answer(std::int32_t status, std::string output) {
        std::lock_guard lock(mutex_);
        captured_ = {status, std::move(output)};
        outcome_ = {Outcome::Kind::exited, status};
    }
    // Answers every discarding run with this outcome.
    void answerDiscarding(Outcome outcome) {
        std::lock_guard lock(mutex_);
        outcome_ = outcome;
    }
    // Every run throws from now on.
    void throwOnRun() {
        std::lock_guard lock(mutex_);
        throws_ = true;
    }

    Captured runCapturing(const std::string& executable, const std::vector<std::string>& arguments,
                          bool captureStderr, double timeoutSeconds) override {
        std::lock_guard lock(mutex_);
        calls_.push_back({executable, arguments, captureStderr, timeoutSeconds});
        throwIfTold();
        return captured_;
    }

    Outcome runDiscardingOutput(const std::string& executable, const std::vector<std::string>& arguments,
                                double timeoutSeconds) override {
        std::lock_guard lock(mutex_);
        calls_.push_back({executable, arguments, false, timeoutSeconds});
        throwIfTold();
        return outcome_;
    }

    std::vector<Call> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    void throwIfTold() const {
        if (throws_) {
            throw std::runtime_error("no threads left");
        }
    }

    mutable std::mutex mutex_;
    Captured captured_{0, ""};
    Outcome outcome_{Outcome::Kind::exited, 0};
    bool throws_ = false;
    std::vector<Call> calls_;
};

} // namespace kestrio::TestSupport
