#pragma once

#include "Platform/Clock.h"
#include "Platform/DetachedLauncher.h"
#include "Platform/Ipc.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

// How the relay reaches the host agent: a connection under the host's service name, to a host that
// meets the host requirement. When nobody answers there and the agent is registered, as this bundle's
// own host, the relay starts it and tries again for about 5 s; that is how the agent is started on
// demand on this machine.
namespace kestrio::HostReach {

inline constexpr double helloTimeout = 10;
inline constexpr double launchWait = 5;
inline constexpr double retryInterval = 0.05;

struct Means {
    Platform::Ipc& ipc;
    Platform::IpcPeerRequirement hostRequirement;
    // This bundle's host program; nothing outside a bundle.
    std::optional<std::string> ownHost;
    // The program the agent is registered as; nothing when it is not registered.
    std::function<std::optional<std::string>()> registeredProgram;
    Platform::DetachedLauncher& launcher;
    Platform::Clock& clock;
};

std::variant<std::shared_ptr<Platform::IpcConnection>, Platform::IpcConnectError> reach(const Means& means);

} // namespace kestrio::HostReach
