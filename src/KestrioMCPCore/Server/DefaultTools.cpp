#include "KestrioMCPCore/Server/MCPServer.h"
#include "KestrioMCPCore/Tools/CheckUserActivityTool.h"
#include "KestrioMCPCore/Tools/ListAppsTool.h"
#include "KestrioMCPCore/Tools/ListSimulatorsTool.h"
#include "KestrioMCPCore/Tools/OpenTool.h"
#include "KestrioMCPCore/Tools/SimTool.h"
#include "KestrioMCPCore/Tools/VersionTool.h"

#include <memory>

namespace kestrio {

// The six tools of the framework, built afresh at every call around the context's platform and monitor;
// their order is the order of "tools/list" and, for two tools of one name, the one a call reaches first.
ToolList MCPServer::defaultTools(const ToolContext& context) {
    return {
        std::make_shared<ListAppsTool>(context),
        std::make_shared<ListSimulatorsTool>(context),
        std::make_shared<SimTool>(context),
        std::make_shared<OpenTool>(context),
        std::make_shared<CheckUserActivityTool>(context),
        std::make_shared<VersionTool>(context),
    };
}

} // namespace kestrio
