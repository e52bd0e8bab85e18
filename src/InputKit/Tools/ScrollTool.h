#pragma once

#include "InputKit/Tools/InputTool.h"

namespace kestrio {

// scroll: one scroll-wheel step by pixel deltas.
class ScrollTool final : public InputTool {
public:
    static constexpr const char* toolName = "scroll";

    explicit ScrollTool(Shared shared) : InputTool(toolName, std::move(shared)) {}

    Json::Value descriptor() const override;

protected:
    Reading read(const Json::Value& arguments) const override;
};

} // namespace kestrio
