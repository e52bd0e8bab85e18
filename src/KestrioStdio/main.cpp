// kestrio-stdio: serves one MCPServer over standard input and output. One JSON-RPC line in, one line
// out (nothing for a line that gets no answer), flushed at once; it ends at end of input.

#include "HostKit/FullServer.h"
#include "HostKit/HostContext.h"
#include "Platform/Posix/SystemClock.h"
#include "Platform/Sim/DemoDesktop.h"

#include <csignal>
#include <iostream>
#include <memory>
#include <string>

int main() {
    using namespace kestrio;

    // A client that goes away must end the loop through a failed write, not kill the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);

    // The built-in simulated desktop is this program's platform.
    const HostContext host(
        Platform::DemoDesktop::make(std::make_shared<Platform::SystemClock>())->services());

    MCPServer server = makeFullServer(host);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::optional<std::string> answer = server.handleLine(line);
        if (!answer) {
            continue;
        }
        answer->push_back('\n');
        std::cout.write(answer->data(), static_cast<std::streamsize>(answer->size()));
        std::cout.flush();
        if (!std::cout) {
            return 1;
        }
    }
    return 0;
}
