/*
 * Builds a HostContext in a fixed order: the tools' context comes from the platform first, then
 * each empty member of the given HostServices is filled with a default that keeps nothing, then
 * synthetic input is built over the finished tools' context. syntheticInputOver reads tools_, so
 * tools_ must be declared, and therefore initialized, before syntheticInput_; the header's member
 * order provides this. A member the caller supplied is kept as given.
 */
#include "HostKit/HostContext.h"

#include "KestrioMCPCore/Activity/ActivityMonitor.h"

namespace kestrio {

namespace {

// A user without folders: settings stay in memory.
class NoFolders final : public Platform::UserFolders {
public:
    std::optional<std::string> applicationSupportDirectory() const override { return std::nullopt; }
    std::optional<std::string> logsDirectory() const override { return std::nullopt; }
};

// Timers for a host that runs none.
class SilentTimers final : public Platform::TimerScheduler {
public:
    std::unique_ptr<Platform::PeriodicTimer> startPeriodic(double, std::function<void()>) override {
        return std::make_unique<Platform::PeriodicTimer>();
    }
};

// The order of the defaults matters: the log comes before the settings store, which is handed it,
// and the timers and giveFreedMemoryBack come before idleMemoryRelease, which is built on both. If
// the caller supplied its own idleMemoryRelease, the defaults filled above never reach it.
HostServices completed(HostServices services, const Platform::Services& platform) {
    if (!services.log) {
        DebugLog::Options off;
        off.enabled = false;
        services.log = std::make_shared<DebugLog>(std::move(off), nullptr, platform.clock);
    }
    if (!services.monitor) {
        services.monitor = std::make_shared<DebugMonitor>(platform.clock);
    }
    if (!services.settings) {
        services.settings = std::make_shared<ActivityConfigStore>(nullptr, NoFolders(), services.log);
    }
    if (!services.inputGate) {
        services.inputGate = std::make_shared<GlobalInputGate>();
    }
    if (!services.timers) {
        services.timers = std::make_shared<SilentTimers>();
    }
    // The default asks the platform's accessibility service afresh at each call rather than once.
    // With no such service it reports false.
    if (!services.accessibilityTrusted) {
        services.accessibilityTrusted = [accessibility = platform.accessibility] {
            return accessibility && accessibility->isProcessTrusted(false);
        };
    }
    if (!services.screenRecordingAllowed) {
        services.screenRecordingAllowed = [] { return false; };
    }
    if (!services.giveFreedMemoryBack) {
        services.giveFreedMemoryBack = [] {};
    }
    if (!services.idleMemoryRelease) {
        services.idleMemoryRelease = std::make_shared<IdleMemoryRelease>(services.timers, platform.clock,
                                                                         services.giveFreedMemoryBack);
    }
    return services;
}

// Synthetic input over the context's platform and monitor, in one allocation with the pointers that keep
// them alive.
std::shared_ptr<SyntheticInput> syntheticInputOver(const ToolContext& context) {
    const Platform::Services& platform = context.platform;
    // Each of these is dereferenced below, so if any one is missing there is no synthetic input at
    // all rather than a partial one.
    if (!platform.clock || !platform.eventPoster || !platform.pasteboard || !context.activityMonitor) {
        return nullptr;
    }
    // platform and monitor are declared before input, so they are set before input takes
    // references into them. Reordering the members would hand input references to members not yet
    // built.
    struct Owned {
        explicit Owned(const ToolContext& context)
            : platform(context.platform), monitor(context.activityMonitor),
              input(*platform.clock, *platform.eventPoster, *platform.pasteboard, *monitor) {}
        const Platform::Services platform;
        const std::shared_ptr<ActivityMonitor> monitor;
        SyntheticInput input;
    };
    auto owned = std::make_shared<Owned>(context);
    // The aliasing constructor: the pointer points at input but shares ownership of the whole
    // Owned, so the last copy to go frees the platform copy, the monitor pointer and the input
    // together.
    return std::shared_ptr<SyntheticInput>(owned, &owned->input);
}

} // namespace

HostContext::HostContext(Platform::Services platform, HostServices services)
    : tools_(ToolContext::forPlatform(platform)), services_(completed(std::move(services), platform)),
      syntheticInput_(syntheticInputOver(tools_)) {}

} // namespace kestrio
