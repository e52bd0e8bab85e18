/*
 * Finds tools by name in a connection's list and wraps that lookup in two callables. One runs the
 * named tool behind ToolCallGuard; the other answers the argument names the tool declares. Each
 * callable owns its own copy of the list, moved into the lambda.
 */
#include "KestrioMCPCore/ToolKit/ToolListDispatch.h"

#include "KestrioMCPCore/ToolKit/ToolArgumentValidation.h"
#include "KestrioMCPCore/ToolKit/ToolCallGuard.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"

namespace kestrio::ToolListDispatch {

namespace {

constexpr std::string_view unknownToolCode = "unknown_tool";

} // namespace

// A linear scan: when two tools share a name the earlier one wins, and an empty list answers null.
ToolPtr firstNamed(const ToolList& tools, std::string_view name) {
    for (const ToolPtr& tool : tools) {
        if (tool->name() == name) {
            return tool;
        }
    }
    return nullptr;
}

Dispatch dispatch(ToolList tools) {
    return
        [tools = std::move(tools)](const std::string& toolName, const Json::Value& arguments) -> std::string {
            const ToolPtr tool = firstNamed(tools, toolName);
            if (!tool) {
                // Flag::none leaves the answer as just {"error":"unknown_tool","tool":name}, with
                // no ok member.
                return ToolError(unknownToolCode, ToolError::Flag::none).with("tool", toolName).compactText();
            }
            return ToolCallGuard::call(*tool, arguments);
        };
}

DeclaredParameters declaredParameters(ToolList tools) {
    return [tools = std::move(tools)](const std::string& toolName) -> std::optional<std::set<std::string>> {
        // The same first-match lookup as dispatch, so both callables resolve a name to the same
        // tool.
        const ToolPtr tool = firstNamed(tools, toolName);
        if (!tool) {
            return std::nullopt;
        }
        return ToolArgumentValidation::declaredParameterNames(*tool);
    };
}

} // namespace kestrio::ToolListDispatch
