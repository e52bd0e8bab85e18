#pragma once

#include "HostKit/FullServer.h"
#include "HostKit/HostContext.h"
#include "Platform/Posix/PosixProcessEnvironment.h"
#include "Platform/Simulated/DemoDesktop.h"
#include "Platform/Simulated/FakeClock.h"
#include "Platform/Simulated/SimulatedServices.h"

#include <memory>

namespace kestrio {

// The server kestrio-stdio serves, with its whole tool list, on a demo desktop of its own. The clock is
// virtual, so no pause or timeout waits. Of the machine it only reads the process environment (home
// folders, the executable's date): a program the desktop does not simulate fails to launch.
struct DemoFullServer {
    std::shared_ptr<Platform::SimulatedDesktop> desktop =
        Platform::DemoDesktop::make(std::make_shared<Platform::FakeClock>());
    HostContext host{Platform::simulatedServices(
        desktop, {.processEnvironment = std::make_shared<Platform::PosixProcessEnvironment>()})};
    MCPServer server = makeFullServer(host);
};

} // namespace kestrio
