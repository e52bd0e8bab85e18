#pragma once

#include "KestrioMCPCore/ToolKit/ToolSchema.h"
#include "Json/Json.h"

#include <string_view>

namespace kestrio::ToolDescriptor {

// A tool's "tools/list" entry: its name, its description for the agent and its input schema (an
// object schema with no properties and no "required" list for a tool that takes no arguments).
inline Json::Value of(std::string_view name, std::string_view description, const ToolSchema& schema = {}) {
    return Json::Value{{"name", name}, {"description", description}, {"inputSchema", schema.json()}};
}

} // namespace kestrio::ToolDescriptor
