#pragma once

#include <functional>
#include <optional>
#include <string>

namespace kestrio {

// What the host answers over its service: MCP lines from the relay, and the control app's questions
// and changes. Every reply is called exactly once, from any thread; nothing is returned directly.
class MCPHostProtocol {
public:
    template <typename Value> using Reply = std::function<void(Value)>;

    virtual ~MCPHostProtocol() = default;

    // The answer to one JSON-RPC line; nothing when the line needs none.
    virtual void handle(std::string line, Reply<std::optional<std::string>> reply) = 0;
    // {"accessibility": …, "screenRecording": …}, compact.
    virtual void permissions(Reply<std::string> reply) = 0;
    // The host's build identity as JSON.
    virtual void buildInfo(Reply<std::string> reply) = 0;
    // Whether the calling connection is now the registered debug monitor.
    virtual void setDebugMonitoring(bool enabled, Reply<bool> reply) = 0;
    // "1" or "0".
    virtual void bodyLogging(Reply<std::string> reply) = 0;
    // "1" or "0": the state in force afterwards.
    virtual void setBodyLogging(bool enabled, Reply<std::string> reply) = 0;
    // The activity settings in force as JSON.
    virtual void activityConfig(Reply<std::string> reply) = 0;
    // Stores the settings given as JSON; the stored settings as JSON.
    virtual void setActivityConfig(std::string json, Reply<std::string> reply) = 0;
};

} // namespace kestrio
