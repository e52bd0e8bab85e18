#pragma once

#include "HostProtocol/HostRetirement.h"
#include "Platform/Clock.h"
#include "Platform/DetachedLauncher.h"
#include "Platform/Ipc.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// How the relay reaches the host agent: a connection under the host's service name, to a host that
// meets the host requirement. When nobody answers there and the agent is registered, as this bundle's
// own host, the relay starts it and tries again for about 5 s; that is how the agent is started on
// demand on this machine. A program that cannot be started at that moment (being written by an
// update) is tried again for up to those 5 s before the wait for it begins. A host whose program has been
// replaced since it started (an update) takes no new client: it gives the name up when one comes, or at its
// next retirement check at the latest, and the relay tries again meanwhile, then carries on as when nobody
// answers. When nobody answers and no agent of this bundle is registered, the failure says so and how to
// register one.
namespace kestrio::HostReach {

inline constexpr double helloTimeout = 10;
inline constexpr double launchWait = 5;
// A replaced host gives its name up at its next check at the latest; a second more lets that check run.
inline constexpr double replacedHostWait = HostRetirement::checkInterval + 1;
inline constexpr double retryInterval = 0.05;
inline constexpr std::string_view notRegistered = "no host agent is registered";
inline constexpr std::string_view otherCopyRegistered = "the host agent registered is another copy's, ";
inline constexpr std::string_view notStarted = "the registered host agent could not be started: ";

struct Means {
    Platform::Ipc& ipc;
    Platform::IpcPeerRequirement hostRequirement;
    // This bundle's host program; nothing outside a bundle.
    std::optional<std::string> ownHost;
    // This bundle's control app, which registers the agent ("--register-and-exit").
    std::optional<std::string> ownApp;
    // The program the agent is registered as; nothing when it is not registered.
    std::function<std::optional<std::string>()> registeredProgram;
    Platform::DetachedLauncher& launcher;
    Platform::Clock& clock;
};

std::variant<std::shared_ptr<Platform::IpcConnection>, Platform::IpcConnectError> reach(const Means& means);

} // namespace kestrio::HostReach
