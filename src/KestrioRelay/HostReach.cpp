#include "KestrioRelay/HostReach.h"

#include "KestrioMCPCore/Server/AppIdentity.h"
#include "Platform/Deadline.h"

namespace kestrio::HostReach {

namespace {

using Outcome = std::variant<std::shared_ptr<Platform::IpcConnection>, Platform::IpcConnectError>;

bool nobodyAnswers(const Outcome& outcome) {
    const auto* failure = std::get_if<Platform::IpcConnectError>(&outcome);
    return failure != nullptr && failure->kind == Platform::IpcConnectError::Kind::noService;
}

} // namespace

Outcome reach(const Means& means) {
    const std::string service(AppIdentity::machServiceName);
    const auto attempt = [&] { return means.ipc.connect(service, means.hostRequirement, helloTimeout); };
    Outcome outcome = attempt();
    if (!nobodyAnswers(outcome)) {
        return outcome;
    }
    // Only this bundle's own host is started: a host of another copy would not meet the requirement.
    const std::optional<std::string> registered = means.registeredProgram();
    if (!registered || registered != means.ownHost || !means.launcher.launchDetached(*registered)) {
        return outcome;
    }
    const Platform::Deadline deadline(means.clock, launchWait);
    while (nobodyAnswers(outcome) && !deadline.expired()) {
        means.clock.sleepFor(retryInterval);
        outcome = attempt();
    }
    return outcome;
}

} // namespace kestrio::HostReach
