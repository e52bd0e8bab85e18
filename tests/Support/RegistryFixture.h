#pragma once

#include "AXKit/AXElement.h"
#include "AXKit/ElementRegistry.h"
#include "Support/FakeProcessProbe.h"
#include "Support/SimulatedAppBuilder.h"
#include "Support/TestPlatform.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrio::TestSupport {

// The app of `pid` stops answering: every call on one of its elements runs into the messaging
// timeout from now on, as with an app that hangs.
inline void stopAnswering(Platform::SimulatedAccessibility& ax, std::int32_t pid) {
    constexpr double hungSeconds = 1e6;
    std::vector<Platform::SimulatedNodeId> pending{*ax.appRoot(pid)};
    while (!pending.empty()) {
        const Platform::SimulatedNodeId node = pending.back();
        pending.pop_back();
        ax.setLatency(node, hungSeconds);
        const std::vector<Platform::SimulatedNodeId> owned = ax.ownedNodes(node);
        pending.insert(pending.end(), owned.begin(), owned.end());
    }
}

// One simulated app (pid 4242, started at a known time), a process table that knows it, and a
// registry on both with the fixture's virtual clock.
struct RegistryFixture {
    RegistryFixture() {
        probe->run(sim.pid(), firstStart);
        registry = std::make_unique<ElementRegistry>(platform.services());
    }

    // The reference of a simulated node, registered with the app's pid.
    std::string ref(Platform::SimulatedNodeId id) { return registry->handle(sim.element(id), sim.pid()); }

    static constexpr std::uint64_t firstStart = 1'700'000'000'000'000;

    SimulatedAppBuilder sim;
    TestPlatform platform{sim};
    std::shared_ptr<FakeProcessProbe> probe = platform.addProcessTable();
    std::unique_ptr<ElementRegistry> registry;
};

} // namespace kestrio::TestSupport
