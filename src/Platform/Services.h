#pragma once

#include "Platform/Accessibility.h"
#include "Platform/Clock.h"
#include "Platform/CommandRunner.h"
#include "Platform/ProcessEnvironment.h"
#include "Platform/ProcessProbe.h"
#include "Platform/WindowServer.h"
#include "Platform/Workspace.h"

#include <memory>

namespace kestrio::Platform {

// The one bundle of platform facilities a process runs on. Services that need the platform take it
// from here (or from a bundle a test built), never from globals of their own.
struct Services {
    std::shared_ptr<Clock> clock;
    std::shared_ptr<WindowServer> windowServer;
    std::shared_ptr<Workspace> workspace;
    std::shared_ptr<ProcessEnvironment> processEnvironment;
    std::shared_ptr<CommandRunner> commandRunner;
    // Null on a machine without an accessibility API (the real one here): only the simulated
    // desktop provides it.
    std::shared_ptr<Accessibility> accessibility;
    std::shared_ptr<ProcessProbe> processProbe;
};

// The bundle of this process: the real machine until a program installs another (the simulated
// desktop, in the host and the development server).
const Services& processServices();
void installProcessServices(Services services);

} // namespace kestrio::Platform
