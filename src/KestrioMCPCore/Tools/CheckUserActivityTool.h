#pragma once

#include "KestrioMCPCore/Activity/ActivityMonitor.h"
#include "KestrioMCPCore/ToolKit/Tool.h"
#include "KestrioMCPCore/ToolKit/ToolContext.h"

#include <memory>

namespace kestrio {

// check_user_activity: the monitor's snapshot on request. The server adds no activity header to this
// tool's result, since the result is that header.
class CheckUserActivityTool final : public Tool {
public:
    static constexpr const char* toolName = "check_user_activity";

    // Reads the context's activity monitor, which must not be null.
    explicit CheckUserActivityTool(const ToolContext& context) : monitor_(context.activityMonitor) {}

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;
    std::string call(const Json::Value& arguments) const override;

    const ActivityMonitor& monitor() const { return *monitor_; }

private:
    std::shared_ptr<ActivityMonitor> monitor_;
};

} // namespace kestrio
