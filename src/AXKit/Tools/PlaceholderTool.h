#pragma once

#include "AXKit/Tools/AccessibilityTool.h"

namespace kestrio {

// An app-level or acting tool whose work is not built into this server yet: its final name and
// descriptor, so the tool list already has its place and shape, the permission gate, and then a
// short "not_available" answer.
class PlaceholderTool final : public AccessibilityTool {
public:
    PlaceholderTool(const AXToolContext& context, Json::Value descriptor);

    std::string name() const override { return name_; }
    Json::Value descriptor() const override { return descriptor_; }

private:
    std::string callGranted(const Json::Value& arguments) const override;

    Json::Value descriptor_;
    std::string name_;
};

} // namespace kestrio
