#pragma once

#include "HostKit/HostContext.h"
#include "KestrioHost/HostDelegate.h"
#include "Platform/FileSystem.h"
#include "Platform/Ipc.h"
#include "Platform/TimerScheduler.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kestrio {

// The host agent's start-up and the timers it lives by, on the platform its program chose.
class HostAgent {
public:
    static constexpr double pruneInterval = 300;
    static constexpr double screenshotMaxAge = 3600;

    struct Parts {
        // Its platform's Ipc is what the agent listens with, its services' timers what it lives by.
        const HostContext& host;
        // The clients the listener accepts.
        Platform::IpcPeerRequirement callers;
        // Where screenshots are pruned.
        std::shared_ptr<Platform::FileSystem> files;
        std::int64_t processId = 0;
        // Ends the process, for good, on retirement.
        std::function<void()> exitProcess;
    };

    explicit HostAgent(Parts parts);

    // In order: asks for the Accessibility grant (without waiting for the answer), logs "LAUNCH",
    // makes the delegate, listens under the service name and resumes, starts the retirement check every
    // 15 s, prunes screenshots older than an hour now and every 5 minutes. Nothing when the agent now
    // serves; why not otherwise (another host serving the name among the reasons: the agent then
    // exits).
    std::optional<Platform::IpcListenError> start();

    const std::shared_ptr<HostDelegate>& delegate() const { return delegate_; }

private:
    void prune();

    Parts parts_;
    std::shared_ptr<HostDelegate> delegate_;
    std::shared_ptr<Platform::IpcListener> listener_;
    std::unique_ptr<Platform::PeriodicTimer> retirementTimer_;
    std::unique_ptr<Platform::PeriodicTimer> pruneTimer_;
};

} // namespace kestrio
