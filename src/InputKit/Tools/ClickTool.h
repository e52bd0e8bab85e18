#pragma once

#include "InputKit/Tools/InputTool.h"

namespace kestrio {

// click_point: a mouse click (left or right, single to triple) at a screen point.
class ClickTool final : public InputTool {
public:
    static constexpr const char* toolName = "click_point";

    explicit ClickTool(Shared shared) : InputTool(toolName, std::move(shared)) {}

    Json::Value descriptor() const override;

protected:
    Reading read(const Json::Value& arguments) const override;
};

} // namespace kestrio
