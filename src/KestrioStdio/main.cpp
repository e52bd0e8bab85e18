// kestrio-stdio: serves one MCP server over standard input and output, on the built-in simulated
// desktop. One JSON-RPC line in, one line out (nothing for a line that gets no answer); it ends at the
// end of its input with status 0, or with status 1 when its output went away.

#include "HostKit/FullServer.h"
#include "HostKit/HostContext.h"
#include "KestrioMCPCore/Transport/LineTransport.h"
#include "Platform/Posix/PosixServices.h"
#include "Platform/Simulated/DemoDesktop.h"

#include <csignal>
#include <iostream>
#include <memory>

int main() {
    using namespace kestrio;

    // A client that goes away must end the loop through a failed write, not kill the process.
    std::signal(SIGPIPE, SIG_IGN);
    // Buffered standard streams, so the transport takes in at once whatever has arrived.
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);

    // The demo desktop on the machine's clock; programs it does not simulate run for real.
    const Platform::Services machine = Platform::posixServices();
    const HostContext host(Platform::DemoDesktop::make(machine.clock)->services(machine));
    MCPServer server = makeFullServer(host);
    LineTransport transport(std::cin, std::cout);
    const bool served = transport.serve([&server](std::string_view line) { return server.handleLine(line); },
                                        MCPServer::parseErrorAnswer());
    return served ? 0 : 1;
}
