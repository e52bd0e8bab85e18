#include "KestrioMCPCore/ToolKit/ToolCallGuard.h"

#include "KestrioMCPCore/ToolKit/ToolError.h"

namespace kestrio::ToolCallGuard {

// "ok" comes last here, unlike the flag of other compact failures.
const std::string internalErrorText =
    ToolError("internal_error", ToolError::Flag::none)
        .howToFix("The tool failed unexpectedly; try the call again or reach the goal another way.")
        .with("ok", false)
        .compactText();

std::string call(const Tool& tool, const Json::Value& arguments) noexcept {
    try {
        return tool.call(arguments);
    } catch (...) {
        return internalErrorText;
    }
}

} // namespace kestrio::ToolCallGuard
