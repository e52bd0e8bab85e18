#include "KestrioMCPCore/Activity/CheckUserActivityTool.h"
#include "KestrioMCPCore/Apps/ListAppsTool.h"
#include "KestrioMCPCore/Open/OpenTool.h"
#include "KestrioMCPCore/Server/MCPServer.h"
#include "KestrioMCPCore/Server/VersionTool.h"
#include "KestrioMCPCore/Simulator/ListSimulatorsTool.h"
#include "KestrioMCPCore/Simulator/SimTool.h"

#include <memory>

namespace kestrio {

// The six tools of the framework, built afresh at every call; their order is the order of "tools/list"
// and, for two tools of one name, the one a call reaches first.
ToolList MCPServer::defaultTools() {
    return {
        std::make_shared<ListAppsTool>(),
        std::make_shared<ListSimulatorsTool>(),
        std::make_shared<SimTool>(),
        std::make_shared<OpenTool>(),
        std::make_shared<CheckUserActivityTool>(ActivityMonitor::shared()),
        std::make_shared<VersionTool>(),
    };
}

} // namespace kestrio
