#pragma once

#include "Json/Json.h"

#include <string>
#include <string_view>
#include <vector>

namespace kestrio {

// A failed tool result as the tools write it: {"error": code} with the flag by which the tool's family
// reports failure ("ok": false, "success": false, or the error alone), the offending argument or
// value, a "howToFix" sentence for the agent and whatever else the failure names. A failure is an
// ordinary result, never a thrown exception:
//
//     return ToolError("relative_path").with("target", target).howToFix(relativePathHowToFix).text();
//
// A value type: build it, read it, and drop it on one thread.
class ToolError {
public:
    enum class Flag { ok, success, none };

    explicit ToolError(std::string_view code, Flag flag = Flag::ok);

    // A later member of the same name replaces the earlier one and keeps its place.
    ToolError& with(std::string_view key, Json::Value value);
    ToolError& howToFix(std::string_view sentence);

    const Json::Value& object() const { return object_; }
    // The object as a tool answers it, written with JSONText::from.
    std::string text() const;
    // The object on one line, for the fixed answers that keep their members in the order given: the
    // flag, "error", then every member in the order it was first added. A non-finite number is written
    // as null.
    std::string compactText() const;

private:
    Json::Value object_;
    std::vector<std::string> order_;
};

} // namespace kestrio
