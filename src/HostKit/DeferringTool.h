#pragma once

#include "HostKit/GlobalInputGate.h"
#include "HostKit/InterruptionProfile.h"
#include "KestrioMCPCore/Activity/ActivityConfig.h"
#include "KestrioMCPCore/Activity/ActivityMonitor.h"
#include "KestrioMCPCore/ToolKit/Tool.h"
#include "Platform/AppActivation.h"
#include "Platform/Clock.h"
#include "Platform/Geometry.h"
#include "Platform/Pointer.h"
#include "Platform/TimerScheduler.h"
#include "Platform/Workspace.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestrio {

class ActivityConfigStore;

// Wraps a tool that moves the mouse, types or brings an app to the front, so that it does not disturb
// a user working at the machine: before the inner call it waits until the user has been idle for the
// configured minimum (within the defer budget), takes the process-wide input gate (within 15 s), and
// saves the pointer position and the frontmost app as its profile asks; afterwards it puts them back
// unless the user was active during the call. A result that is a JSON object gets a "deferred" note
// when any of this was noticeable; refusals are "user_busy" and "input_busy" results.
//
// Thread rules: `call` runs on the calling thread (a connection's request queue) and blocks it while it
// waits, sleeping on the injected clock between passes. The wrapper itself is immutable.
class DeferringTool final : public Tool {
public:
    // What the wrapper reads and acts on.
    struct Hooks {
        std::function<double()> idle;           // the user's idle time, seconds
        std::function<ActivityConfig()> config; // the settings in force
        std::function<std::optional<Platform::Point>()> saveMouse;
        std::function<void(Platform::Point)> restoreMouse;
        std::function<std::optional<Platform::RunningApplication>()> saveApp;
        std::function<void(const Platform::RunningApplication&)> restoreApp;
        double pollInterval = 0.15; // seconds between two passes of the wait
        std::shared_ptr<GlobalInputGate> gate;
        std::shared_ptr<Platform::Clock> clock;
        std::shared_ptr<Platform::TimerScheduler> timers; // runs the idle sampler during the call
    };

    // The process-wide objects behind the default hooks, made once by the program.
    struct Services {
        std::shared_ptr<ActivityMonitor> monitor;
        std::shared_ptr<ActivityConfigStore> settings;
        std::shared_ptr<Platform::Pointer> pointer;
        std::shared_ptr<Platform::AppActivation> activation;
        std::shared_ptr<GlobalInputGate> gate;
        std::shared_ptr<Platform::Clock> clock;
        std::shared_ptr<Platform::TimerScheduler> timers;
    };

    static constexpr double gateWindowSeconds = 15;
    static constexpr double samplerIntervalSeconds = 0.15;
    // A call that lasted this much longer than the user has been idle saw the user act during it.
    static constexpr double restoreSlackSeconds = 0.25;
    // The least "timeout" the inner tool is handed after a wait.
    static constexpr double minimumForwardedTimeout = 0.5;

    // The user's masked idle time from the monitor, the store's current settings, the pointer's
    // location and warp, the frontmost app and its activation. Without a pointer (or activation) no
    // position (or app) is saved, so none is restored.
    static Hooks defaultHooks(const Services& services, double pollInterval);

    DeferringTool(ToolPtr inner, InterruptionProfile profile, Hooks hooks);

    // The inner tool's name and descriptor: clients see the same tool wrapped or not.
    std::string name() const override;
    Json::Value descriptor() const override;
    std::string call(const Json::Value& arguments) const override;

    const ToolPtr& inner() const { return inner_; }
    const InterruptionProfile& profile() const { return profile_; }

private:
    std::string userBusyResult(const ActivityConfig& config, double waitedSeconds) const;
    std::string inputBusyResult(double waitedSeconds) const;

    ToolPtr inner_;
    InterruptionProfile profile_;
    Hooks hooks_;
};

} // namespace kestrio
