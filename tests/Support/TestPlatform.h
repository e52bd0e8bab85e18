#pragma once

#include "Platform/Services.h"
#include "Platform/Simulated/FakeClock.h"
#include "Platform/Simulated/SimulatedAccessibility.h"
#include "Support/FakeCommandRunner.h"
#include "Support/FakeProcessEnvironment.h"
#include "Support/FakeProcessProbe.h"
#include "Support/FakeWindowServer.h"
#include "Support/FakeWorkspace.h"
#include "Support/SimulatedAppBuilder.h"

#include <memory>

namespace kestrio::TestSupport {

// The platform a test runs code on: a fake of tests/Support for each facility, all on one virtual
// clock, each kept here by its own type so the test can script it, and handed to the code under test
// as one Services bundle:
//
//     TestPlatform platform;
//     platform.commandRunner->answer(0, "done");
//     const SimTool tool(ToolContext::forPlatform(platform.services()));
//
// Built around a simulated session, it reads that session's accessibility on the session's clock;
// without one there is no accessibility, as on this machine. The process table is the one fake a test
// adds itself (addProcessTable): without one every process counts as alive, its start time unknown,
// which is what most tests of the element layer mean. A test on a whole simulated desktop takes the
// desktop's own services instead.
struct TestPlatform {
    explicit TestPlatform(
        std::shared_ptr<Platform::FakeClock> clock = std::make_shared<Platform::FakeClock>())
        : clock(std::move(clock)) {}
    explicit TestPlatform(const SimulatedAppBuilder& session)
        : clock(session.sharedClock()), accessibility(session.sharedAx()) {}

    // Adds an empty process table to the platform and answers it.
    const std::shared_ptr<FakeProcessProbe>& addProcessTable() {
        processProbe = std::make_shared<FakeProcessProbe>();
        return processProbe;
    }

    Platform::Services services() const {
        return {.clock = clock,
                .windowServer = windowServer,
                .workspace = workspace,
                .processEnvironment = processEnvironment,
                .commandRunner = commandRunner,
                .accessibility = accessibility,
                .processProbe = processProbe};
    }

    std::shared_ptr<Platform::FakeClock> clock;
    std::shared_ptr<Platform::SimulatedAccessibility> accessibility;
    std::shared_ptr<FakeWindowServer> windowServer = std::make_shared<FakeWindowServer>(clock);
    std::shared_ptr<FakeWorkspace> workspace = std::make_shared<FakeWorkspace>();
    std::shared_ptr<FakeProcessEnvironment> processEnvironment = std::make_shared<FakeProcessEnvironment>();
    std::shared_ptr<FakeCommandRunner> commandRunner = std::make_shared<FakeCommandRunner>();
    std::shared_ptr<FakeProcessProbe> processProbe;
};

} // namespace kestrio::TestSupport
