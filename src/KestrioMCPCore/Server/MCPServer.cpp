/*
 * Serves MCP one line at a time. `handleLine` reads a line into either a request or a ready
 * answer. `handle` routes the method to initialize, tools/list, tools/call or ping, and each
 * result is one JSON-RPC text, or nothing for notifications and blank lines. A tool call finds the
 * first tool with that name, checks the arguments against its declared parameters, runs it through
 * the call guard and then attaches the activity header, read after the run. The only state a
 * request changes is `clientInfo_`, set by initialize; the tool list and the header source are
 * fixed at construction.
 */
#include "KestrioMCPCore/Server/MCPServer.h"

#include "KestrioMCPCore/Server/JSONRPC.h"
#include "KestrioMCPCore/ToolKit/JSONText.h"
#include "KestrioMCPCore/ToolKit/ToolArgumentValidation.h"
#include "KestrioMCPCore/ToolKit/ToolCallGuard.h"
#include "KestrioMCPCore/ToolKit/ToolListDispatch.h"
#include "KestrioMCPCore/Version/AppVersion.h"
#include "KestrioMCPCore/Version/BuildStamp.h"
#include "Text/Text.h"

#include <algorithm>
#include <array>

namespace kestrio {

namespace {

// Initialize echoes the requested version only when it equals one of these strings exactly;
// anything else, a non-string included, gets `newestProtocolVersion`.
constexpr std::array<std::string_view, 3> supportedProtocolVersions = {"2024-11-05", "2025-03-26",
                                                                       "2025-06-18"};
// Answered whenever the client names no supported version.
constexpr std::string_view newestProtocolVersion = "2025-06-18";

constexpr std::string_view serverName = "kestrio-mcp";

constexpr std::string_view instructions =
    R"(Zelvo's Kestrio MCP Server - Computer Control for MacOS: Use to inspect, understand, and control/interact with the user interface hierarchy of any app on this user's computer. Start with `app("Terminal", window: "My projects")` to inspect an app by name (or bundle ID, process ID or window title) and optionally include the `window` parameter to get details and references to individual elements with which you can interact.)";

// The two messages ending in a space are followed by a name, e.g. "unknown tool: foo".
constexpr std::string_view parseErrorMessage = "parse error";
constexpr std::string_view methodNotFoundMessage = "method not found: ";
constexpr std::string_view missingToolNameMessage = "missing tool name";
constexpr std::string_view unknownToolMessage = "unknown tool: ";

// The one tool whose result is the activity snapshot itself.
constexpr std::string_view unmergedToolName = "check_user_activity";

bool isSupportedProtocolVersion(const Json::Value& version) {
    if (!version.is_string()) {
        return false;
    }
    const auto& text = version.get_ref<const std::string&>();
    return std::find(supportedProtocolVersions.begin(), supportedProtocolVersions.end(), text) !=
           supportedProtocolVersions.end();
}

// One MCP text content item; a tool call's content holds one or two of them.
Json::Value textItem(std::string text) {
    return {{"type", "text"}, {"text", std::move(text)}};
}

} // namespace

MCPServer::MCPServer(ToolList tools, ActivityHeader activityHeader)
    : tools_(std::move(tools)), activityHeader_(std::move(activityHeader)) {}

// A line gives a request, nothing, or a parse-error answer. Blankness is tested only after parsing
// fails, so a blank line gets no answer while any other unreadable line, a batch array included,
// gets a parse error.
MCPServer::ReadLine MCPServer::read(std::string_view line) {
    // A line is text: stray bytes become U+FFFD rather than making the whole line unreadable.
    std::string repaired;
    if (!Text::isValidUTF8(line)) {
        repaired = Text::repairedUTF8(line);
        // `line` now views `repaired`, which lives until this function returns and so outlasts
        // both uses below.
        line = repaired;
    }
    if (auto request = JSONRPC::parse(line)) {
        return std::move(*request);
    }
    if (Text::trimmedWhitespaceAndNewlines(line).empty()) {
        return std::nullopt;
    }
    return parseErrorAnswer();
}

// Returns the text to send back, or nothing when the line needs no answer.
std::optional<std::string> MCPServer::handleLine(std::string_view line) {
    try {
        ReadLine reading = read(line);
        if (const auto* request = std::get_if<JSONRPCRequest>(&reading)) {
            return handle(*request);
        }
        return std::get<std::optional<std::string>>(std::move(reading));
    } catch (...) {
        // Tools are already guarded; this only catches the server's own failures (out of memory, a
        // descriptor that throws), which must not end the connection either.
        return std::string(JSONRPC::encodeFailureLine);
    }
}

std::string MCPServer::parseErrorAnswer() {
    // A parse error carries a null id, because the request's own id could not be read.
    return JSONRPC::errorData(Json::Value(nullptr), JSONRPC::parseErrorCode, parseErrorMessage);
}

// Messages without an id are dropped before the method is looked at. The notification check below
// therefore matters only when one of those methods arrives with an id, and such a message also
// gets no answer.
std::optional<std::string> MCPServer::handle(const JSONRPCRequest& request) {
    if (request.isNotification()) {
        return std::nullopt;
    }
    const std::string& method = request.method;
    if (method == "initialize") {
        return handleInitialize(request);
    }
    if (method == "notifications/initialized" || method == "notifications/cancelled") {
        return std::nullopt;
    }
    if (method == "tools/list") {
        return handleToolList(request);
    }
    if (method == "tools/call") {
        return handleToolCall(request);
    }
    if (method == "ping") {
        return JSONRPC::responseData(request.id, Json::Value::object());
    }
    // Any other method with an id gets method-not-found, e.g. "method not found: resources/list".
    return JSONRPC::errorData(request.id, JSONRPC::methodNotFoundCode,
                              std::string(methodNotFoundMessage) + method);
}

// `clientInfo_` becomes the name and the version joined by one space, or whichever of the two is a
// string. It is cleared when neither is a string, and it keeps its earlier value when "clientInfo"
// is not an object. For example, {"name":"x","version":"1.2"} gives "x 1.2".
std::string MCPServer::handleInitialize(const JSONRPCRequest& request) {
    const Json::Value& params = request.params;
    if (const auto client = params.find("clientInfo"); client != params.end() && client->is_object()) {
        std::string joined;
        bool any = false;
        for (const char* key : {"name", "version"}) {
            const auto part = client->find(key);
            if (part == client->end() || !part->is_string()) {
                continue;
            }
            if (any) {
                joined.push_back(' ');
            }
            joined += part->get_ref<const std::string&>();
            any = true;
        }
        clientInfo_ = joined.empty() ? std::nullopt : std::optional<std::string>(std::move(joined));
    }

    const auto requested = params.find("protocolVersion");
    const Json::Value protocolVersion = requested != params.end() && isSupportedProtocolVersion(*requested)
                                            ? *requested
                                            : Json::Value(newestProtocolVersion);
    const Json::Value result = {
        {"protocolVersion", protocolVersion},
        {"capabilities", {{"tools", Json::Value::object()}}},
        {"serverInfo",
         {{"name", serverName}, {"version", AppVersion::marketingVersion}, {"buildId", BuildStamp::buildId}}},
        {"instructions", instructions},
    };
    return JSONRPC::responseData(request.id, result);
}

// The descriptors are rebuilt on every request in the order of `tools_`, so two tools sharing one
// name are both listed.
std::string MCPServer::handleToolList(const JSONRPCRequest& request) const {
    Json::Value descriptors = Json::Value::array();
    for (const ToolPtr& tool : tools_) {
        descriptors.push_back(tool->descriptor());
    }
    return JSONRPC::responseData(request.id, {{"tools", std::move(descriptors)}});
}

// Failures before the tool runs are JSON-RPC invalid-params errors; once it runs, its text is
// always a normal result, even when that text reports a failure.
std::string MCPServer::handleToolCall(const JSONRPCRequest& request) const {
    const Json::Value& params = request.params;
    const auto nameMember = params.find("name");
    if (nameMember == params.end() || !nameMember->is_string()) {
        return JSONRPC::errorData(request.id, JSONRPC::invalidParamsCode, missingToolNameMessage);
    }
    const auto& toolName = nameMember->get_ref<const std::string&>();
    // The static empty object lets `arguments` be a reference in both cases; missing or non-object
    // arguments act as no arguments.
    static const Json::Value noArguments = Json::Value::object();
    const auto argumentsMember = params.find("arguments");
    const Json::Value& arguments =
        argumentsMember != params.end() && argumentsMember->is_object() ? *argumentsMember : noArguments;

    const ToolPtr tool = ToolListDispatch::firstNamed(tools_, toolName);
    if (!tool) {
        return JSONRPC::errorData(request.id, JSONRPC::invalidParamsCode,
                                  std::string(unknownToolMessage) + toolName);
    }
    const auto declared = ToolArgumentValidation::declaredParameterNames(*tool);
    // The rejection's `howToFix` becomes the error message and the whole rejection object becomes
    // its data; reading `howToFix` as a string requires every rejection to carry one.
    if (auto rejection = ToolArgumentValidation::rejection(arguments, tool->name(), declared)) {
        const std::string howToFix = (*rejection)["howToFix"].get<std::string>();
        return JSONRPC::errorData(request.id, JSONRPC::invalidParamsCode, howToFix, std::move(*rejection));
    }

    std::string text = ToolCallGuard::call(*tool, arguments);
    Json::Value content = Json::Value::array();
    // `check_user_activity`, or any tool when there is no header source, returns the tool's text
    // alone. Every other tool gets the header merged into its JSON object, or added as a second
    // item when that fails.
    if (toolName != unmergedToolName && activityHeader_) {
        // Read after the call, so the snapshot reflects the time after the tool ran.
        const Json::Value header = activityHeader_();
        if (auto mergedText = merged(text, header)) {
            content.push_back(textItem(std::move(*mergedText)));
        } else {
            content.push_back(textItem(std::move(text)));
            content.push_back(textItem(JSONText::from({{"userActivity", header}})));
        }
    } else {
        content.push_back(textItem(std::move(text)));
    }
    return JSONRPC::responseData(request.id, {{"content", std::move(content)}});
}

// Only a top-level JSON object can take the header; an array, a number or unparsable text gives
// nothing. A `userActivity` member already in the tool's answer is overwritten.
std::optional<std::string> MCPServer::merged(std::string_view text, const Json::Value& header) {
    std::optional<Json::Value> object = JSONText::objectFromText(text);
    if (!object || !object->is_object()) {
        return std::nullopt;
    }
    (*object)["userActivity"] = header;
    std::string written = JSONText::from(*object);
    // A header the writer refuses must not cost the tool its result: the caller falls back to two items.
    if (written == "null") {
        return std::nullopt;
    }
    return written;
}

} // namespace kestrio
