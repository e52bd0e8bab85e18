#pragma once

#include "KestrioMCPCore/ToolKit/Tool.h"
#include "Json/Json.h"

#include <string>

// A tool must not throw, but one that does must not end the process or lose the rest of a batch: the
// call then answers an ordinary failure text and the connection goes on.
namespace kestrio::ToolCallGuard {

// {"error":"internal_error","howToFix":…,"ok":false}, compact.
extern const std::string internalErrorText;

// The tool's result text, or internalErrorText when the tool threw.
std::string call(const Tool& tool, const Json::Value& arguments) noexcept;

} // namespace kestrio::ToolCallGuard
