#pragma once

#include "Json/Json.h"

#include <string_view>

namespace kestrio::ToolDescriptor {

// The "tools/list" entry of a tool that takes no arguments: an object schema with no properties and
// no "required" list.
inline Json::Value withoutArguments(std::string_view name, std::string_view description) {
    return Json::Value{
        {"name", name},
        {"description", description},
        {"inputSchema", {{"type", "object"}, {"properties", Json::Value::object()}}},
    };
}

} // namespace kestrio::ToolDescriptor
