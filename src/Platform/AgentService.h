#pragma once

#include <optional>
#include <string>

namespace kestrio::Platform {

// The registration of the host agent as the user's login agent, which starts it at login.
enum class AgentStatus {
    notRegistered = 0,
    enabled = 1,
    requiresApproval = 2, // registered, but the user has to allow it first
    notFound = 3,
};

// The system's record of the one agent the control app registers. Main thread; each call is
// synchronous. A failure is the system's description of it.
class AgentService {
public:
    virtual ~AgentService() = default;

    virtual AgentStatus status() const = 0;
    // Nothing on success, else why registering failed.
    virtual std::optional<std::string> registerAgent() = 0;
    // Nothing on success, else why unregistering failed.
    virtual std::optional<std::string> unregisterAgent() = 0;
    // Shows the user where login agents are allowed; the result is not reported.
    virtual void openLoginItemsSettings() = 0;
};

} // namespace kestrio::Platform
