#pragma once

#include "HostKit/HostContext.h"
#include "HostKit/SerialQueue.h"
#include "HostProtocol/MCPHostProtocol.h"
#include "KestrioMCPCore/Server/MCPServer.h"
#include "Platform/IpcConnection.h"

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

namespace kestrio {

// What the requests waiting in a connection's queue may hold before the connection stops being read.
struct RequestQueueBound {
    std::size_t bytes = 16u << 20;
    std::size_t requests = 4096;
};

// A request line or an answer from this size on has the room its handling freed given back to the
// system once it is answered (HostServices::giveFreedMemoryBack).
inline constexpr std::size_t largeMessageBytes = 1u << 20;

// The host's side of one connection: it owns the connection's MCP server and answers MCPHostProtocol
// from it and from the process's services. Every request line is logged ("REQUEST" and "RESPONSE"
// records) and, while a debug monitor is registered, mirrored to it before the reply.
//
// Threads: calls arrive on the thread reading the connection. `handle` logs its request there and does
// the rest on the service's own serial request queue, so the requests of one connection run one at a
// time, in order, and a tool that blocks holds up only its own connection: with the queue idle, on the
// calling thread once the connection's reading has moved to its other thread, else on the queue's own
// thread. A request starts only once the connection's peer has taken most of what it was sent
// (`IpcConnection::awaitOutgoingRoom`), so answers never pile up faster than the peer reads them. While
// the requests waiting in the queue hold more than the bound, `handle` returns only once they come
// below it, and so the connection is not read meanwhile: a peer that sends faster than its requests run
// waits at its own socket instead of growing the queue. Once a large request is answered, the room it
// took is given back to the system, on the request's thread; what the other requests, and the service
// as it goes, free is given back once the process is idle (HostServices::idleMemoryRelease). The
// protocol's other calls run to the end on the calling thread. Requests still queued when the service
// goes run first; their replies go nowhere once the connection has ended.
class MCPHostService final : public MCPHostProtocol {
public:
    // The server of `connection`, around the process's services. The service holds the connection
    // weakly (the connection holds the service).
    MCPHostService(MCPServer server, const HostContext& host,
                   std::weak_ptr<Platform::IpcConnection> connection, RequestQueueBound bound = {});
    ~MCPHostService() override;
    MCPHostService(const MCPHostService&) = delete;
    MCPHostService& operator=(const MCPHostService&) = delete;

    void handle(std::string line, Reply<std::optional<std::string>> reply) override;
    void permissions(Reply<std::string> reply) override;
    void buildInfo(Reply<std::string> reply) override;
    // Registers the connection's MCPDebugSink as the process's one monitor (in place of any
    // other) when enabled and while the connection lasts and its peer exports one; otherwise
    // removes whatever monitor is registered. The registration ends with that connection's end or
    // interruption, or a failed event, unless another registration has replaced it.
    void setDebugMonitoring(bool enabled, Reply<bool> reply) override;
    void bodyLogging(Reply<std::string> reply) override;
    void setBodyLogging(bool enabled, Reply<std::string> reply) override;
    void activityConfig(Reply<std::string> reply) override;
    void setActivityConfig(std::string json, Reply<std::string> reply) override;

    // A random UUID, fixed for the service's life: it tells a monitor which connection served a call.
    const std::string& sessionId() const { return sessionId_; }

private:
    // Counts a request into, or out of, the queue's waiting ones.
    void queued(std::size_t bytes);
    void started(std::size_t bytes);
    void awaitQueueRoom();

    const HostServices services_;
    const std::shared_ptr<Platform::ProcessEnvironment> environment_;
    const std::weak_ptr<Platform::IpcConnection> connection_;
    const std::string sessionId_;
    MCPServer server_; // touched only on the request queue
    const RequestQueueBound bound_;
    std::mutex waitingMutex_;
    std::condition_variable waitingChanged_;
    std::size_t waitingBytes_ = 0; // of the lines of the requests waiting in the queue
    std::size_t waitingRequests_ = 0;
    SerialQueue requestQueue_; // last: it drains before the rest goes
};

} // namespace kestrio
