#pragma once

#include "KestrioMCPCore/Server/JSONRPCRequest.h"
#include "KestrioMCPCore/ToolKit/Tool.h"
#include "KestrioMCPCore/ToolKit/ToolContext.h"
#include "Json/Json.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kestrio {

// The MCP server of one connection: a JSON-RPC line in, the bytes of its answer (or nothing) out. It
// reads and writes no stream itself and holds no lock; its owner calls it from one thread at a time.
// Every method is answered in any order: there is no initialised-or-not state.
class MCPServer {
public:
    // A snapshot of the user's activity, merged into every tool result but check_user_activity's.
    using ActivityHeader = std::function<Json::Value()>;

    explicit MCPServer(ToolList tools, ActivityHeader activityHeader = {});

    // The tools every connection's list begins with, in order, built on the context (defined with the
    // default tool list).
    static ToolList defaultTools(const ToolContext& context);

    // Nothing for blank lines and for messages that get no answer.
    std::optional<std::string> handleLine(std::string_view line);
    // How a line reads: its request (stray bytes repaired to U+FFFD first), or, for a line that holds
    // none, what answers it: nothing for a blank line, else the parse error.
    using ReadLine = std::variant<JSONRPCRequest, std::optional<std::string>>;
    static ReadLine read(std::string_view line);
    std::optional<std::string> handle(const JSONRPCRequest& request);
    // The answer to a line that is not JSON, or too long to be read: the parse error, with a null id.
    static std::string parseErrorAnswer();

    // The tool's text with "userActivity" set to the header, re-written pretty and key-sorted; nothing
    // when the text is not a JSON object.
    static std::optional<std::string> merged(std::string_view text, const Json::Value& header);

    const ToolList& tools() const { return tools_; }
    // The client's name and version from the last "initialize" that named them.
    const std::optional<std::string>& clientInfo() const { return clientInfo_; }

private:
    std::string handleInitialize(const JSONRPCRequest& request);
    std::string handleToolList(const JSONRPCRequest& request) const;
    std::string handleToolCall(const JSONRPCRequest& request) const;

    ToolList tools_;
    ActivityHeader activityHeader_;
    std::optional<std::string> clientInfo_;
};

} // namespace kestrio
