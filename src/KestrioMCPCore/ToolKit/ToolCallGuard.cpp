#include "KestrioMCPCore/ToolKit/ToolCallGuard.h"

namespace kestrio::ToolCallGuard {

const std::string internalErrorText =
    R"({"error":"internal_error","howToFix":"The tool failed unexpectedly; try the call again or reach the goal another way.","ok":false})";

std::string call(const Tool& tool, const Json::Value& arguments) noexcept {
    try {
        return tool.call(arguments);
    } catch (...) {
        return internalErrorText;
    }
}

} // namespace kestrio::ToolCallGuard
