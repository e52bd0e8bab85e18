#pragma once

#include "InputKit/Tools/InputTool.h"

namespace kestrio {

// key: a key chord by its name ("cmd+shift+z").
class KeyTool final : public InputTool {
public:
    static constexpr const char* toolName = "key";

    explicit KeyTool(Shared shared) : InputTool(toolName, std::move(shared)) {}

    Json::Value descriptor() const override;

protected:
    Reading read(const Json::Value& arguments) const override;
};

} // namespace kestrio
