#include "KestrioRelay/HostReach.h"

#include "KestrioMCPCore/Server/AppIdentity.h"
#include "Platform/Deadline.h"

namespace kestrio::HostReach {

namespace {

using Outcome = std::variant<std::shared_ptr<Platform::IpcConnection>, Platform::IpcConnectError>;
using Kind = Platform::IpcConnectError::Kind;

constexpr std::string_view registerAdvice = "; register it with scripts/run, or with \"";
constexpr std::string_view registerFlag = "\" --register-and-exit";

bool failedAs(const Outcome& outcome, Kind kind) {
    const auto* failure = std::get_if<Platform::IpcConnectError>(&outcome);
    return failure != nullptr && failure->kind == kind;
}

// Tries again every `retryInterval` while the outcome is a failure of `kind`, for up to `seconds`.
Outcome retryingWhile(Kind kind, double seconds, Outcome outcome, const Means& means,
                      const std::function<Outcome()>& attempt) {
    const Platform::Deadline deadline(means.clock, seconds);
    while (failedAs(outcome, kind) && !deadline.expired()) {
        means.clock.sleepFor(retryInterval);
        outcome = attempt();
    }
    return outcome;
}

// Nobody answers, and nobody will be started: why, and how to register this bundle's agent.
Outcome unregistered(Outcome outcome, const std::string& why, const Means& means) {
    auto& failure = std::get<Platform::IpcConnectError>(outcome);
    failure.description = why + " (" + failure.description + ")" + std::string(registerAdvice) +
                          means.ownApp.value_or("KestrioMCP") + std::string(registerFlag);
    return outcome;
}

} // namespace

Outcome reach(const Means& means) {
    const std::string service(AppIdentity::machServiceName);
    const std::function<Outcome()> attempt = [&] {
        return means.ipc.connect(service, means.hostRequirement, helloTimeout);
    };
    const Outcome outcome = retryingWhile(Kind::replaced, replacedHostWait, attempt(), means, attempt);
    if (!failedAs(outcome, Kind::noService)) {
        return outcome;
    }
    // Only this bundle's own host is started: a host of another copy would not meet the requirement.
    const std::optional<std::string> registered = means.registeredProgram();
    if (!registered) {
        return unregistered(outcome, std::string(notRegistered), means);
    }
    if (registered != means.ownHost) {
        return unregistered(outcome, std::string(otherCopyRegistered) + *registered, means);
    }
    if (!means.launcher.launchDetached(*registered)) {
        return outcome;
    }
    return retryingWhile(Kind::noService, launchWait, outcome, means, attempt);
}

} // namespace kestrio::HostReach
