/*
 * Starts the host agent and keeps it going. start() logs the launch, builds the shared delegate,
 * listens under the service name and hands the listener to the delegate. It then schedules the
 * delegate's retirement check and the screenshot pruning on the host's timer scheduler. Both
 * timers stop when the agent is destroyed.
 */
#include "KestrioHost/HostAgent.h"

#include "CaptureKit/ScreenshotCleanup.h"
#include "HostProtocol/HostRetirement.h"
#include "KestrioMCPCore/Server/AppIdentity.h"
#include "KestrioMCPCore/Version/BuildInfo.h"

#include <variant>

namespace kestrio {

namespace {

constexpr const char* launchTag = "launch";

} // namespace

HostAgent::HostAgent(Parts parts) : parts_(std::move(parts)) {}

std::optional<Platform::IpcListenError> HostAgent::start() {
    const Platform::Services& platform = parts_.host.tools().platform;
    // Skipped on platforms that offer no accessibility service.
    if (platform.accessibility) {
        platform.accessibility->isProcessTrusted(true);
    }
    const BuildInfo build = BuildInfo::current(*platform.processEnvironment);
    parts_.host.services().log->event(launchTag, "host " + DebugLog::buildIdentity(build) +
                                                     " pid=" + std::to_string(parts_.processId));

    // The delegate must exist before listen, which is handed it for every connection it accepts.
    delegate_ = std::make_shared<HostDelegate>(parts_.host, LaunchedBinary(platform.processEnvironment),
                                               parts_.exitProcess);
    auto listening =
        platform.ipc->listen(std::string(AppIdentity::machServiceName), parts_.callers, delegate_);
    // On failure nothing else starts: no listener is kept and no timer runs.
    if (auto* failure = std::get_if<Platform::IpcListenError>(&listening)) {
        return std::move(*failure);
    }
    listener_ = std::move(std::get<std::unique_ptr<Platform::IpcListener>>(listening));
    // The delegate holds the listener only weakly, so listener_ is what keeps it alive. It is set
    // before resume so that retire(), which returns early without a listener, can act on the first
    // connection.
    delegate_->setRetirementListener(listener_);
    listener_->resume();

    Platform::TimerScheduler& timers = *parts_.host.services().timers;
    // The lambda shares ownership of the delegate. The prune timer captures `this`, which holds
    // only because the agent owns that timer.
    retirementTimer_ = timers.startPeriodic(HostRetirement::checkInterval,
                                            [delegate = delegate_] { delegate->retirementTick(); });
    // Runs once now so the first cleanup does not wait the full 300 s.
    prune();
    pruneTimer_ = timers.startPeriodic(pruneInterval, [this] { prune(); });
    return std::nullopt;
}

void HostAgent::prune() {
    ScreenshotCleanup::prune(*parts_.files, *parts_.host.tools().platform.clock, screenshotMaxAge);
}

} // namespace kestrio
