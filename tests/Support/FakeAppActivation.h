/*
 * Stands in for app activation. A test sets the frontmost app directly, while activate both makes
 * an app frontmost and appends its pid to a log. One mutex guards both, so other threads may call
 * in.
 */
#pragma once

#include "Platform/AppActivation.h"

#include <mutex>
#include <vector>

namespace kestrio::TestSupport {

// A frontmost app the test sets; records every activation.
class FakeAppActivation final : public Platform::AppActivation {
public:
    std::optional<Platform::RunningApplication> frontmostApplication() const override {
        std::lock_guard lock(mutex_);
        return frontmost_;
    }
    bool activate(const Platform::RunningApplication& app) override {
        std::lock_guard lock(mutex_);
        frontmost_ = app;
        activated_.push_back(app.pid);
        // Activation never fails here.
        return true;
    }

    // Unlike activate, this adds nothing to the log; nullopt leaves no app in front.
    void bringToFront(std::optional<Platform::RunningApplication> app) {
        std::lock_guard lock(mutex_);
        frontmost_ = std::move(app);
    }
    // The pids of the apps activated, in order.
    std::vector<std::int32_t> activated() const {
        std::lock_guard lock(mutex_);
        return activated_;
    }

private:
    mutable std::mutex mutex_;
    std::optional<Platform::RunningApplication> frontmost_;
    std::vector<std::int32_t> activated_;
};

} // namespace kestrio::TestSupport
