#pragma once

#include "Json/Json.h"

#include <memory>
#include <string>
#include <vector>

namespace kestrio {

// The contract of every MCP tool. `call` runs synchronously on the caller's thread, may block it, and
// reports every failure inside the text it returns; the server still guards against a tool that throws.
class Tool {
public:
    virtual ~Tool() = default;

    // The MCP name, in snake_case; the key by which the server and the batch find the tool.
    virtual std::string name() const = 0;
    // {"name", "description", "inputSchema"}: the tool's entry in "tools/list".
    virtual Json::Value descriptor() const = 0;
    virtual std::string call(const Json::Value& arguments) const = 0;
};

using ToolPtr = std::shared_ptr<const Tool>;
using ToolList = std::vector<ToolPtr>;

} // namespace kestrio
