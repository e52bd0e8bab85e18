#pragma once

#include "KestrioMCPCore/ToolKit/Tool.h"
#include "Json/Json.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

// Finding tools by name in a connection's list, and the batch's two callables over such a list. The
// list is captured as given, so a batch built from it sees the tools as they stood before the batch
// was added and before any tool was wrapped.
namespace kestrio::ToolListDispatch {

// Runs the named tool with the arguments and answers its result text unchanged; never throws.
using Dispatch = std::function<std::string(const std::string& toolName, const Json::Value& arguments)>;
// The named tool's declared argument names, or nothing when no tool bears the name.
using DeclaredParameters = std::function<std::optional<std::set<std::string>>(const std::string& toolName)>;

// The first tool bearing the name (the lookup order of "tools/call" and of batch steps), or null.
ToolPtr firstNamed(const ToolList& tools, std::string_view name);

// Calls the first tool of the name and answers its text unchanged; compact {"error":"unknown_tool",
// "tool":name} when none bears it; a tool that throws answers the internal-error text instead.
Dispatch dispatch(ToolList tools);

// The declared argument names of the first tool of the name, or nothing when none bears it.
DeclaredParameters declaredParameters(ToolList tools);

} // namespace kestrio::ToolListDispatch
