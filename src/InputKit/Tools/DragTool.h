#pragma once

#include "InputKit/Tools/InputTool.h"

namespace kestrio {

// drag: a left-button drag from one screen point to another in twelve steps.
class DragTool final : public InputTool {
public:
    static constexpr const char* toolName = "drag";

    explicit DragTool(Shared shared) : InputTool(toolName, std::move(shared)) {}

    Json::Value descriptor() const override;

protected:
    Reading read(const Json::Value& arguments) const override;
};

} // namespace kestrio
