/*
 * Sets up a host on a simulated desktop and lets a test call its tools. DesktopHost wires three
 * pieces to one virtual clock: the demo desktop, the simulated services over it, and a fake timer
 * scheduler, so desktop events and host timers advance together as the test moves the clock.
 * callResult sends one JSON-RPC tools/call line through the server and returns the first content
 * item's text, itself parsed as JSON.
 */
#pragma once

#include "HostKit/HostContext.h"
#include "KestrioMCPCore/Server/MCPServer.h"
#include "Platform/Simulated/DemoDesktop.h"
#include "Platform/Simulated/FakeClock.h"
#include "Platform/Simulated/SimulatedServices.h"
#include "Support/FakeTimerScheduler.h"
#include "Json/Json.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kestrio::TestSupport {

// A host on its own demo desktop and virtual clock, its timers ticking at virtual times.
struct DesktopHost {
    // Declared first because members are initialised in declaration order and the desktop and host
    // below both read this pointer.
    std::shared_ptr<Platform::FakeClock> clock = std::make_shared<Platform::FakeClock>();
    std::shared_ptr<Platform::SimulatedDesktop> desktop = Platform::DemoDesktop::make(clock);
    HostContext host{Platform::simulatedServices(desktop),
                     {.timers = std::make_shared<FakeTimerScheduler>(clock)}};
};

// The first text item of a tools/call answer, parsed.
inline Json::Value callResult(MCPServer& server, const std::string& tool,
                              const Json::Value& arguments = Json::Value::object()) {
    const Json::Value line = {{"jsonrpc", "2.0"},
                              {"id", 1},
                              {"method", "tools/call"},
                              {"params", {{"name", tool}, {"arguments", arguments}}}};
    // Failures here and below are recorded with EXPECT rather than ASSERT, so the test carries on
    // after a missing or unparsable answer.
    const auto answer = server.handleLine(line.dump());
    EXPECT_TRUE(answer);
    const auto parsed = Json::parseContainer(answer.value_or(""));
    EXPECT_TRUE(parsed);
    // When that text is not a JSON object or array, the caller gets a default Json::Value.
    return Json::parseContainer((*parsed)["result"]["content"][0]["text"].get<std::string>())
        .value_or(Json::Value());
}

} // namespace kestrio::TestSupport
