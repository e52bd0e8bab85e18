#pragma once

#include "HostKit/SerialQueue.h"
#include "HostProtocol/MCPDebugSink.h"
#include "Platform/Clock.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kestrio {

// Mirrors every MCP call the host answers, on any connection, to at most one registered sink: one
// event per request line, with the call and the response cut to 32,768 characters. A registration
// returns a token (the generation); the end of an old registration removes the sink only while its
// token is still current, so it cannot remove a newer one.
//
// Thread rules: any thread. One lock guards the sink and the generation. Events are handed to the
// sink on the monitor's own delivery thread, so a slow or stalled sink never holds up a request; while
// `outgoingLimit` events wait for it, further events are dropped. A sink that throws loses that event.
class DebugMonitor {
public:
    static constexpr std::size_t truncationLimit = 32768;
    static constexpr std::size_t defaultOutgoingLimit = 256;

    explicit DebugMonitor(std::shared_ptr<Platform::Clock> clock,
                          std::size_t outgoingLimit = defaultOutgoingLimit);
    DebugMonitor(const DebugMonitor&) = delete;
    DebugMonitor& operator=(const DebugMonitor&) = delete;

    bool isActive() const;
    // Registers `sink` in place of any other and returns the registration's token.
    std::int64_t activate(std::shared_ptr<MCPDebugSink> sink);
    // Removes whatever sink is registered; every token given out so far stops being current.
    void deactivate();
    // Removes the sink only when `token` is the current generation.
    void deactivateIfCurrent(std::int64_t token);

    // Sends the event of one answered request line to the sink, if one is registered. `client` is the
    // connection's client description (nothing before initialize); `response` nothing for a line that
    // got no answer. Never waits for the sink.
    void emit(std::string_view sessionId, std::optional<std::string_view> client, std::string_view call,
              std::optional<std::string_view> response);

    // The text whole when it has at most 32,768 characters (grapheme clusters); otherwise its first
    // 32,768 characters and "…[truncated N more characters]".
    static std::string truncated(std::string_view text);
    // The event as compact JSON: "timestamp", "sessionId", "client" (or null), "call", "response" (or
    // null).
    static std::string eventJSON(std::string_view timestamp, std::string_view sessionId,
                                 std::optional<std::string_view> client, std::string_view call,
                                 std::optional<std::string_view> response);

private:
    void send(std::shared_ptr<MCPDebugSink> sink, std::string event);

    std::shared_ptr<Platform::Clock> clock_;
    const std::size_t outgoingLimit_;
    mutable std::mutex mutex_;
    std::shared_ptr<MCPDebugSink> sink_;
    std::int64_t generation_ = 0;
    // Mirrors `sink_ != nullptr`, so a call made while nobody watches costs no lock and no truncation.
    std::atomic<bool> active_{false};
    std::atomic<std::size_t> outgoing_{0}; // events handed to the delivery thread, not yet delivered
    SerialQueue delivery_;                 // last: it drains before the rest goes
};

} // namespace kestrio
