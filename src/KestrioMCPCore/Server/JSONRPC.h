#pragma once

#include "KestrioMCPCore/Server/JSONRPCRequest.h"
#include "Json/Json.h"

#include <optional>
#include <string>
#include <string_view>

// Reading a JSON-RPC 2.0 request and writing its answers, compact, with no line terminator (framing
// is the caller's business). "jsonrpc" is neither required nor checked.
namespace kestrio::JSONRPC {

// The fixed answer whenever an answer cannot be written; it carries a null id whatever the request's.
inline constexpr std::string_view encodeFailureLine =
    R"({"jsonrpc":"2.0","id":null,"error":{"code":-32603,"message":"encode failed"}})";

inline constexpr int parseErrorCode = -32700;
inline constexpr int methodNotFoundCode = -32601;
inline constexpr int invalidParamsCode = -32602;

// A request, or nothing when the line is not a JSON object with a text "method" (a batch array included)
// or holds more than Json::maxReceivedValues values.
std::optional<JSONRPCRequest> parse(std::string_view line);

// {"jsonrpc":"2.0","id":id,"result":result}; an absent id is written as null.
std::string responseData(const std::optional<Json::Value>& id, const Json::Value& result);

// {"jsonrpc":"2.0","id":id,"error":{"code","message","data"}}, "data" left out when absent.
std::string errorData(const std::optional<Json::Value>& id, int code, std::string_view message,
                      const std::optional<Json::Value>& data = std::nullopt);

} // namespace kestrio::JSONRPC
