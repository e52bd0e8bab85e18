#pragma once

#include "Platform/Ipc.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace kestrio::Platform {

class SimulatedIpcListener;

// The names under which simulated processes listen: the machine the in-process connections run on.
class SimulatedIpcNetwork {
public:
    // The listener under the name, if one listens and has been resumed.
    std::shared_ptr<SimulatedIpcListener> listener(const std::string& serviceName) const;
    bool claim(const std::string& serviceName, const std::shared_ptr<SimulatedIpcListener>& listener);
    void release(const std::string& serviceName, const SimulatedIpcListener* listener);

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::weak_ptr<SimulatedIpcListener>> listeners_;
};

// Connections between simulated processes of one test, in memory: each process has its own
// SimulatedIpc, naming the identity its peers see, over one shared network. The same connections and
// frames as the socket transport run over in-memory byte streams. A connection is accepted on the
// connecting thread: the listener's requirement is checked, its delegate asked, then the connecting
// side checks the listener and waits for its hello.
class SimulatedIpc final : public Ipc {
public:
    SimulatedIpc(std::shared_ptr<SimulatedIpcNetwork> network, IpcPeer self);

    std::variant<std::unique_ptr<IpcListener>, IpcListenError>
    listen(const std::string& serviceName, IpcPeerRequirement requirement,
           std::shared_ptr<IpcListenerDelegate> delegate) override;
    std::variant<std::shared_ptr<IpcConnection>, IpcConnectError>
    connect(const std::string& serviceName, const IpcPeerRequirement& requirement,
            double helloTimeout) override;

private:
    std::shared_ptr<SimulatedIpcNetwork> network_;
    const IpcPeer self_;
};

} // namespace kestrio::Platform
