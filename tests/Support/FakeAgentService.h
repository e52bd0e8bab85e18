#pragma once

#include "Platform/AgentService.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace kestrio::TestSupport {

// The agent's registration as a test scripts it: the status, the outcome of each (un)registration
// and the status a successful registration leaves behind; every call is noted in order.
class FakeAgentService final : public Platform::AgentService {
public:
    Platform::AgentStatus current = Platform::AgentStatus::notRegistered;
    std::optional<std::string> registerError;
    std::optional<std::string> unregisterError;
    // The status after a successful registration.
    Platform::AgentStatus registeredStatus = Platform::AgentStatus::enabled;
    std::vector<std::string> calls;

    Platform::AgentStatus status() const override { return current; }
    std::optional<std::string> registerAgent() override {
        calls.push_back("register");
        if (!registerError) {
            current = registeredStatus;
        }
        return registerError;
    }
    std::optional<std::string> unregisterAgent() override {
        calls.push_back("unregister");
        if (!unregisterError) {
            current = Platform::AgentStatus::notRegistered;
        }
        return unregisterError;
    }
    void openLoginItemsSettings() override { calls.push_back("openLoginItems"); }
};

} // namespace kestrio::TestSupport
