#pragma once

// The session the accessibility benchmarks share: a simulated backend on a fake clock with zero call
// cost and no call log, and a process whose start time never changes. Each benchmark builds its own
// tree into `ax` under `pid`.
#include "AXKit/ElementRegistry.h"
#include "Platform/Simulated/FakeClock.h"
#include "Platform/Simulated/SimulatedAccessibility.h"
#include "Support/FakeProcessProbe.h"

#include <memory>

namespace kestrio::Bench {

struct SimulatedAppSession {
    static constexpr std::int32_t pid = 4242;

    SimulatedAppSession()
        : clock(std::make_shared<Platform::FakeClock>()),
          ax(std::make_shared<Platform::SimulatedAccessibility>(clock)) {}

    // The clock, the accessibility backend and a probe on which the process at `pid` never restarts.
    Platform::Services services() const {
        Platform::Services services;
        services.clock = clock;
        services.accessibility = ax;
        const auto probe = std::make_shared<TestSupport::FakeProcessProbe>();
        probe->run(pid, 1'700'000'000'000'000);
        services.processProbe = probe;
        return services;
    }

    std::unique_ptr<ElementRegistry> registry() const {
        return std::make_unique<ElementRegistry>(services());
    }

    std::shared_ptr<Platform::FakeClock> clock;
    std::shared_ptr<Platform::SimulatedAccessibility> ax;
};

} // namespace kestrio::Bench
