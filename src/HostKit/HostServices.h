#pragma once

#include "HostKit/ActivityConfigStore.h"
#include "HostKit/DebugLog.h"
#include "HostKit/DebugMonitor.h"
#include "HostKit/GlobalInputGate.h"
#include "HostKit/IdleMemoryRelease.h"
#include "Platform/TimerScheduler.h"

#include <functional>
#include <memory>

namespace kestrio {

// The host's own process-wide services beside the tools' platform: the debug log, the live debug
// monitor, the activity settings store, the input gate, the repeating timers on the process's clock
// (the wrapped tools sample the user's activity with them), the two grants the host reports, and the
// allocator's giving back of freed room. A program makes one set and shares it with every connection;
// each service guards itself.
struct HostServices {
    std::shared_ptr<DebugLog> log{};
    std::shared_ptr<DebugMonitor> monitor{};
    std::shared_ptr<ActivityConfigStore> settings{};
    std::shared_ptr<GlobalInputGate> inputGate{};
    std::shared_ptr<Platform::TimerScheduler> timers{};
    // Whether the process holds the Accessibility and the Screen Recording grants; neither asks.
    std::function<bool()> accessibilityTrusted{};
    std::function<bool()> screenRecordingAllowed{};
    // Gives the room the allocator keeps of freed blocks back to the system: the many small blocks of a
    // large request's values would otherwise stay with the process. Called once such a request is
    // answered, and by the idle release below; it does nothing where the program has no such way.
    std::function<void()> giveFreedMemoryBack{};
    // Gives freed room back once no request has run for a while, on the timers above: what captures
    // and recognitions freed stays at hand while calls keep coming. By default it gives back as above.
    std::shared_ptr<IdleMemoryRelease> idleMemoryRelease{};
};

} // namespace kestrio
