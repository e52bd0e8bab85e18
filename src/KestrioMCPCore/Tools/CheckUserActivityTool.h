#pragma once

#include "KestrioMCPCore/Activity/ActivityMonitor.h"
#include "KestrioMCPCore/ToolKit/Tool.h"

namespace kestrio {

// check_user_activity: the monitor's snapshot on request. The server adds no activity header to this
// tool's result, since the result is that header.
class CheckUserActivityTool final : public Tool {
public:
    static constexpr const char* toolName = "check_user_activity";

    // The monitor must outlive the tool (the default list hands it the process-wide one).
    explicit CheckUserActivityTool(ActivityMonitor& monitor) : monitor_(monitor) {}

    std::string name() const override { return toolName; }
    Json::Value descriptor() const override;
    std::string call(const Json::Value& arguments) const override;

    const ActivityMonitor& monitor() const { return monitor_; }

private:
    ActivityMonitor& monitor_;
};

} // namespace kestrio
