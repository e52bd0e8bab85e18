#include "KestrioRelay/HostReach.h"

#include "KestrioMCPCore/Server/AppIdentity.h"
#include "Platform/Deadline.h"

#include <utility>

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

// Nobody answers, and nobody will be started: why, before what the connection met.
Outcome explained(Outcome outcome, const std::string& why) {
    auto& failure = std::get<Platform::IpcConnectError>(outcome);
    failure.description = why + " (" + failure.description + ")";
    return outcome;
}

// As explained, and how to register this bundle's agent.
Outcome unregistered(Outcome outcome, const std::string& why, const Means& means) {
    outcome = explained(std::move(outcome), why);
    std::get<Platform::IpcConnectError>(outcome).description +=
        std::string(registerAdvice) + means.ownApp.value_or("KestrioMCP") + std::string(registerFlag);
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
    // An update writes the program in place, and for that moment it is missing or busy and cannot be
    // started (while the old host has already given its name up): start it once it can be, unless
    // another relay's start answers first.
    const Platform::Deadline starting(means.clock, launchWait);
    Outcome waiting = outcome;
    while (!means.launcher.launchDetached(*registered)) {
        if (starting.expired()) {
            return explained(std::move(waiting), std::string(notStarted) + *registered);
        }
        means.clock.sleepFor(retryInterval);
        waiting = attempt();
        if (!failedAs(waiting, Kind::noService)) {
            return waiting;
        }
    }
    return retryingWhile(Kind::noService, launchWait, std::move(waiting), means, attempt);
}

} // namespace kestrio::HostReach
