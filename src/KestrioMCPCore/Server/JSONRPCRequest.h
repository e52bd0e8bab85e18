#pragma once

#include "Json/Json.h"

#include <optional>
#include <string>

namespace kestrio {

// One JSON-RPC message as the server reads it.
struct JSONRPCRequest {
    // The "id" member exactly as parsed; a JSON null id is present, only a missing member is absent.
    std::optional<Json::Value> id;
    std::string method;
    // The "params" member when it is an object, else an empty object.
    Json::Value params = Json::Value::object();

    // A message without an id is never acted on and never answered.
    bool isNotification() const { return !id.has_value(); }
};

} // namespace kestrio
