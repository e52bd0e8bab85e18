#pragma once

#include "KestrioMCPCore/Apps/RunningApps.h"
#include "Platform/Simulated/FakeClock.h"
#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrio::TestSupport {

// A simulated desktop to which a test adds running apps and their windows one line at a time.
class RunningAppsTest : public ::testing::Test {
protected:
    std::shared_ptr<Platform::SimulatedDesktop> desktop =
        std::make_shared<Platform::SimulatedDesktop>(std::make_shared<Platform::FakeClock>());
    Platform::Services services = Platform::simulatedServices(desktop);

    // A running app whose process gets a real pid; the workspace lists it under `listedPid` when set.
    std::int32_t addApp(std::optional<std::string> bundleId, std::optional<std::string> name,
                        std::optional<std::int32_t> listedPid = std::nullopt,
                        Platform::ActivationPolicy policy = Platform::ActivationPolicy::regular) {
        const std::int32_t pid = desktop->addProcess("/Applications/Some.app/Contents/MacOS/Some");
        desktop->addRunningApp(
            Platform::SimulatedApp{0, pid, listedPid, std::move(bundleId), std::move(name), policy, ""});
        return pid;
    }

    void addWindow(std::int32_t owner, bool onScreen = true) {
        desktop->addWindow(Platform::SimulatedWindow{0, owner, "Window", {}, 0, 1.0, onScreen});
    }

    std::vector<std::int32_t> currentPids() {
        std::vector<std::int32_t> pids;
        for (const RunningApp& app : RunningApps::current(services)) {
            pids.push_back(app.pid);
        }
        return pids;
    }
};

} // namespace kestrio::TestSupport
