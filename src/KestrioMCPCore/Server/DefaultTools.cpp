#include "KestrioMCPCore/Server/MCPServer.h"
#include "KestrioMCPCore/Tools/CheckUserActivityTool.h"
#include "KestrioMCPCore/Tools/ListAppsTool.h"
#include "KestrioMCPCore/Tools/ListSimulatorsTool.h"
#include "KestrioMCPCore/Tools/OpenTool.h"
#include "KestrioMCPCore/Tools/SimTool.h"
#include "KestrioMCPCore/Tools/VersionTool.h"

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
