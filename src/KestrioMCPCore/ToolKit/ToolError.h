#pragma once

#include "Json/Json.h"

#include <string>
#include <string_view>

namespace kestrio {

// A failed tool result as the tools write it: {"error": code} with the flag by which the tool's family
// reports failure ("ok": false, "success": false, or the error alone), the offending argument or
// value, a "howToFix" sentence for the agent and whatever else the failure names. A failure is an
// ordinary result, never a thrown exception:
//
//     return ToolError("relative_path").with("target", target).howToFix(relativePathHowToFix).text();
class ToolError {
public:
    enum class Flag { ok, success, none };

    explicit ToolError(std::string_view code, Flag flag = Flag::ok);

    ToolError& with(std::string_view key, Json::Value value);
    ToolError& howToFix(std::string_view sentence);

    const Json::Value& object() const { return object_; }
    // The object as a tool answers it, written with JSONText::from.
    std::string text() const;

private:
    Json::Value object_;
};

} // namespace kestrio
