#pragma once

#include "KestrioMCPCore/ToolKit/ToolSchema.h"
#include "Json/Json.h"

#include <string_view>

namespace kestrio::ToolDescriptor {

// A tool's "tools/list" entry: its name, its description for the agent and its input schema (an
// object schema with no properties and no "required" list for a tool that takes no arguments). The
// server reads a tool's entry on every call, so a tool whose entry never changes builds it once, in a
// function-local static, and answers copies of it.
inline Json::Value of(std::string_view name, std::string_view description, const ToolSchema& schema = {}) {
    return Json::Value{{"name", name}, {"description", description}, {"inputSchema", schema.json()}};
}

} // namespace kestrio::ToolDescriptor
