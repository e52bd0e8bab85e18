// kestrio-stdio: serves one MCPServer over standard input and output. One JSON-RPC line in, one line
// out (nothing for a line that gets no answer), flushed at once; it ends at end of input.

#include "KestrioMCPCore/Activity/ActivityMonitor.h"
#include "KestrioMCPCore/Server/MCPServer.h"
#include "KestrioMCPCore/Tools/BatchTool.h"
#include "KestrioMCPCore/Tools/ToolListDispatch.h"
#include "Platform/Posix/SystemClock.h"
#include "Platform/Services.h"
#include "Platform/Simulated/DemoDesktop.h"

#include <csignal>
#include <iostream>
#include <memory>
#include <string>

namespace {

using namespace kestrio;

constexpr double batchBudgetSeconds = 45.0;

// The connection's tools and activity header, all in one place.
MCPServer makeStdioServer() {
    ToolList tools = MCPServer::defaultTools();
    // The batch dispatches its steps over the list as it stands before the batch joins it.
    tools.push_back(std::make_shared<BatchTool>(batchBudgetSeconds, ToolListDispatch::dispatch(tools),
                                                ToolListDispatch::declaredParameters(tools)));
    return MCPServer(std::move(tools), [] { return ActivityMonitor::shared().snapshot().dictionary(); });
}

} // namespace

int main() {
    // A client that goes away must end the loop through a failed write, not kill the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);

    // The built-in simulated desktop is this program's platform; installed before any tool exists.
    Platform::installProcessServices(
        Platform::DemoDesktop::make(std::make_shared<Platform::SystemClock>())->services());

    MCPServer server = makeStdioServer();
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
