#pragma once

#include "InputKit/Tools/InputTool.h"

namespace kestrio {

// hover: a pointer move to a screen point, pressing nothing.
class HoverTool final : public InputTool {
public:
    static constexpr const char* toolName = "hover";

    explicit HoverTool(Shared shared) : InputTool(toolName, std::move(shared)) {}

    Json::Value descriptor() const override;

protected:
    Reading read(const Json::Value& arguments) const override;
};

} // namespace kestrio
