#pragma once

#include "KestrioMCPCore/Tools/BatchTool.h"
#include "KestrioMCPCore/Tools/Tool.h"

#include <string_view>

// Finding tools by name in a connection's list, and the batch's two callables over such a list. The
// list is captured as given, so a batch built from it sees the tools as they stood before the batch
// was added and before any tool was wrapped.
namespace kestrio::ToolListDispatch {

// The first tool bearing the name (the lookup order of "tools/call" and of batch steps), or null.
ToolPtr firstNamed(const ToolList& tools, std::string_view name);

// Calls the first tool of the name and answers its text unchanged; compact {"error":"unknown_tool",
// "tool":name} when none bears it; a tool that throws answers the internal-error text instead.
BatchTool::Dispatch dispatch(ToolList tools);

// The declared argument names of the first tool of the name, or nothing when none bears it.
BatchTool::DeclaredParameters declaredParameters(ToolList tools);

} // namespace kestrio::ToolListDispatch
