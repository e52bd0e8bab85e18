#pragma once

#include "ControlApp/HostConnector.h"
#include "ControlApp/MainExecutor.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace kestrio {

// Why a host call produced no reply.
struct HostCallError {
    enum class Kind {
        transport, // the connection failed or offered no host interface; `description` says how
        timedOut,  // no outcome within the time limit
    };
    static constexpr std::string_view noResponse = "no response from the host";
    static constexpr std::string_view noProxy = "could not create host proxy";

    Kind kind = Kind::transport;
    std::string description;

    static HostCallError transport(std::string description) {
        return {Kind::transport, std::move(description)};
    }
    static HostCallError timedOut() { return {Kind::timedOut, {}}; }

    // The sentence part the model shows: the transport's description, or `noResponse`.
    std::string failureText() const;

    bool operator==(const HostCallError&) const = default;
};

// The reply text, or why there was none.
using HostCallResult = std::variant<std::string, HostCallError>;

// Every caller's limit, in seconds.
inline constexpr double hostCallTimeout = 8;

// Sends one message to the host over a connection of its own. `start` is given the host's interface
// and the reply function to hand the message. `completion` runs exactly once, on the main thread, with
// whichever comes first: the reply, the connection's failure, or the timeout; the connection is
// invalidated then, and anything arriving later is dropped. When the connection offers no host
// interface, `completion` runs before callHost returns. Main thread; `mainThread` outlives the call.
using HostCallStart = std::function<void(MCPHostProtocol& host, std::function<void(std::string)> reply)>;
void callHost(HostConnector& connector, MainExecutor& mainThread, double timeout, HostCallStart start,
              std::function<void(HostCallResult)> completion);

} // namespace kestrio
