/*
 * Parses one line into a request and writes answers through `envelopeText`, which sets "jsonrpc"
 * and "id" before adding the single "result" or "error" member.
 */
#include "KestrioMCPCore/Server/JSONRPC.h"

namespace kestrio::JSONRPC {

namespace {

std::string envelopeText(const std::optional<Json::Value>& id, const char* key, Json::Value body) {
    Json::Value envelope = {{"jsonrpc", "2.0"}, {"id", id.value_or(nullptr)}};
    envelope[key] = std::move(body);
    // If compact writing fails, the fixed encode-failure line is returned instead. A caller
    // therefore always has something to send, at the cost of the request's id.
    return Json::compact(envelope).value_or(std::string(encodeFailureLine));
}

} // namespace

std::optional<JSONRPCRequest> parse(std::string_view line) {
    std::optional<Json::Value> message = Json::parseContainer(line, Json::maxReceivedValues);
    if (!message || !message->is_object()) {
        return std::nullopt;
    }
    const auto method = message->find("method");
    if (method == message->end() || !method->is_string()) {
        return std::nullopt;
    }
    JSONRPCRequest request;
    request.method = method->get<std::string>();
    // A "params" member that is present but is not an object is dropped without error, leaving the
    // empty-object default.
    if (const auto params = message->find("params"); params != message->end() && params->is_object()) {
        request.params = std::move(*params);
    }
    // An id of any kind, null, number, string or object, is kept as it is, so a null id still
    // makes a request and not a notification.
    if (const auto id = message->find("id"); id != message->end()) {
        request.id = std::move(*id);
    }
    return request;
}

std::string responseData(const std::optional<Json::Value>& id, const Json::Value& result) {
    return envelopeText(id, "result", result);
}

std::string errorData(const std::optional<Json::Value>& id, int code, std::string_view message,
                      const std::optional<Json::Value>& data) {
    Json::Value error = {{"code", code}, {"message", message}};
    if (data) {
        error["data"] = *data;
    }
    return envelopeText(id, "error", std::move(error));
}

} // namespace kestrio::JSONRPC
