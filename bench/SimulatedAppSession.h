#pragma once

// The session the accessibility benchmarks share: a simulated backend on a fake clock with zero call
// cost and no call log, and a process whose start time never changes. Each benchmark builds its own
// tree into `ax` under `pid`.
#include "AXKit/ElementRegistry.h"
#include "Platform/ProcessProbe.h"
#include "Platform/Simulated/FakeClock.h"
#include "Platform/Simulated/SimulatedAccessibility.h"

#include <memory>

namespace kestrio::Bench {

class SteadyProcessProbe final : public Platform::ProcessProbe {
public:
    std::optional<std::uint64_t> startTimeMicros(std::int32_t) const override {
        return 1'700'000'000'000'000;
    }
    Platform::ProcessSignalProbe signalProbe(std::int32_t) const override {
        return Platform::ProcessSignalProbe::delivered;
    }
};

struct SimulatedAppSession {
    static constexpr std::int32_t pid = 4242;

    SimulatedAppSession()
        : clock(std::make_shared<Platform::FakeClock>()),
          ax(std::make_shared<Platform::SimulatedAccessibility>(clock)) {}

    // The clock, the accessibility backend and the steady process probe.
    Platform::Services services() const {
        Platform::Services services;
        services.clock = clock;
        services.accessibility = ax;
        services.processProbe = std::make_shared<SteadyProcessProbe>();
        return services;
    }

    std::unique_ptr<ElementRegistry> registry() const {
        return std::make_unique<ElementRegistry>(services());
    }

    std::shared_ptr<Platform::FakeClock> clock;
    std::shared_ptr<Platform::SimulatedAccessibility> ax;
};

} // namespace kestrio::Bench
