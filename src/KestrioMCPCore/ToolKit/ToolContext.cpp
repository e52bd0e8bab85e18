/*
 * Builds a tool context from the platform services it is given, and creates a shared activity
 * monitor only when the platform supplies a clock.
 */
#include "KestrioMCPCore/ToolKit/ToolContext.h"

#include "KestrioMCPCore/Activity/ActivityMonitor.h"

namespace kestrio {

ToolContext ToolContext::forPlatform(Platform::Services platform) {
    auto monitor =
        platform.clock ? std::make_shared<ActivityMonitor>(platform.windowServer, platform.clock) : nullptr;
    return ToolContext{std::move(platform), std::move(monitor)};
}

} // namespace kestrio
