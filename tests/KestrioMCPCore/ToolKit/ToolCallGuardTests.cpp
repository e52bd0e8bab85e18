/*
 * Checks that ToolCallGuard::call passes a tool's text through unchanged, and turns an exception
 * thrown by the tool into one compact JSON error line with its keys in alphabetical order.
 */
#include "KestrioMCPCore/ToolKit/ToolCallGuard.h"
#include "Support/ScriptedTool.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kestrio {
namespace {

using TestSupport::ScriptedTool;

TEST(ToolCallGuard, AnswersTheToolsTextOrOneCompactLineWhenItThrows) {
    const auto thrower = std::make_shared<ScriptedTool>(
        "boom", std::vector<std::string>{},
        [](const Json::Value&) -> std::string { throw std::logic_error("x"); });
    EXPECT_EQ(ToolCallGuard::call(*thrower, Json::Value::object()),
              R"({"error":"internal_error","howToFix":"The tool failed unexpectedly; try the call again or )"
              R"(reach the goal another way.","ok":false})");
    EXPECT_EQ(ToolCallGuard::call(*ScriptedTool::answering("fine", "text"), Json::Value::object()), "text");
}

} // namespace
} // namespace kestrio
