#pragma once

#include "HostProtocol/MCPDebugSink.h"
#include "HostProtocol/MCPHostProtocol.h"

#include <functional>
#include <memory>
#include <string>
#include <variant>

namespace kestrio {

// One connection from the control app to the host agent, made for one call.
class HostConnection {
public:
    using ErrorHandler = std::function<void(const std::string& description)>;

    virtual ~HostConnection() = default;

    // The host's interface on this connection; null when the peer does not offer it. A call that fails
    // (the connection ends or is invalidated before its reply) reaches `onError`, on a thread of the
    // connection's own, and never its reply.
    virtual std::shared_ptr<MCPHostProtocol> hostProxy(ErrorHandler onError) = 0;
    // Ends the connection on purpose: a call still waiting fails, and the connection's invalidation
    // handler, if any, does not run. Later calls do nothing.
    virtual void invalidate() = 0;
};

// Makes connections to the host agent's service, each to a peer that meets the host requirement.
class HostConnector {
public:
    virtual ~HostConnector() = default;

    // A resumed connection, or the description of why none could be made (nobody serves the name, the
    // peer is not our host, …).
    virtual std::variant<std::unique_ptr<HostConnection>, std::string> connect() = 0;
    // The same, with `sink` offered to the host on the connection. `onInvalidated` runs once, on a
    // thread of the connection's own, when the connection ends other than by its `invalidate`.
    virtual std::variant<std::unique_ptr<HostConnection>, std::string>
    connectExporting(std::shared_ptr<MCPDebugSink> sink, std::function<void()> onInvalidated) = 0;
};

} // namespace kestrio
