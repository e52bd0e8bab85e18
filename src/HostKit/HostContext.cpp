#include "HostKit/HostContext.h"

#include "KestrioMCPCore/Activity/ActivityMonitor.h"

namespace kestrio {

namespace {

// Synthetic input over the context's platform and monitor, in one allocation with the pointers that keep
// them alive.
std::shared_ptr<SyntheticInput> syntheticInputOver(const ToolContext& context) {
    const Platform::Services& platform = context.platform;
    if (!platform.clock || !platform.eventPoster || !platform.pasteboard || !context.activityMonitor) {
        return nullptr;
    }
    struct Owned {
        explicit Owned(const ToolContext& context)
            : platform(context.platform), monitor(context.activityMonitor),
              input(*platform.clock, *platform.eventPoster, *platform.pasteboard, *monitor) {}
        const Platform::Services platform;
        const std::shared_ptr<ActivityMonitor> monitor;
        SyntheticInput input;
    };
    auto owned = std::make_shared<Owned>(context);
    return std::shared_ptr<SyntheticInput>(owned, &owned->input);
}

} // namespace

HostContext::HostContext(Platform::Services platform)
    : tools_(ToolContext::forPlatform(std::move(platform))), syntheticInput_(syntheticInputOver(tools_)) {}

} // namespace kestrio
