#pragma once

#include "ControlApp/HostConnector.h"
#include "Platform/Ipc.h"

#include <string>

namespace kestrio {

// Connections to the host agent over the local transport: under the host's service name, to a peer
// that meets the host requirement.
class IpcHostConnector final : public HostConnector {
public:
    // Making a connection blocks the main thread until the host's hello arrives: a host that is there
    // sends it at once, one that hangs is given this long.
    static constexpr double helloTimeout = 1;

    IpcHostConnector(Platform::Ipc& ipc, std::string serviceName,
                     Platform::IpcPeerRequirement hostRequirement)
        : ipc_(ipc), serviceName_(std::move(serviceName)), hostRequirement_(std::move(hostRequirement)) {}

    std::variant<std::unique_ptr<HostConnection>, std::string> connect() override;
    std::variant<std::unique_ptr<HostConnection>, std::string>
    connectExporting(std::shared_ptr<MCPDebugSink> sink, std::function<void()> onInvalidated) override;

private:
    Platform::Ipc& ipc_;
    const std::string serviceName_;
    const Platform::IpcPeerRequirement hostRequirement_;
};

} // namespace kestrio
