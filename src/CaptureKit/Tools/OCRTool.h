#pragma once

#include "KestrioMCPCore/ToolKit/Tool.h"
#include "KestrioMCPCore/ToolKit/ToolContext.h"

namespace kestrio {

// ocr: the text lines of an image file at an absolute path. Needs no permission and sets no size or
// time limit of its own: it blocks the caller's thread for as long as recognition takes.
class OCRTool final : public Tool {
public:
    static constexpr const char* toolName = "ocr";

    explicit OCRTool(const ToolContext& context) : platform_(context.platform) {}

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;
    std::string call(const Json::Value& arguments) const override;

private:
    Platform::Services platform_;
};

} // namespace kestrio
