#pragma once

#include "Platform/Clock.h"
#include "Platform/TimerScheduler.h"

#include <functional>
#include <memory>

namespace kestrio {

// Gives the room kept of freed blocks back to the system once the process has served no request for
// `idleSeconds`. What a capture or a recognition freed is kept so that the next one finds its buffers at
// hand instead of faulting fresh pages in; while calls keep coming that is what makes them fast, and
// once they stop it is given back, so an idle process holds no more than its own state. An agent's
// calls come seconds apart, its thinking between them, so the default waits a minute: by then no agent
// is at work.
//
// Threads: any. The room is given back on the timers' thread, which ticks only while a give-back is
// owed; a give-back under way as this goes ends after it, so `giveBack` must not rely on what goes with
// this.
class IdleMemoryRelease {
public:
    static constexpr double defaultIdleSeconds = 60;

    IdleMemoryRelease(std::shared_ptr<Platform::TimerScheduler> timers,
                      std::shared_ptr<Platform::Clock> clock, std::function<void()> giveBack,
                      double idleSeconds = defaultIdleSeconds);
    ~IdleMemoryRelease();
    IdleMemoryRelease(const IdleMemoryRelease&) = delete;
    IdleMemoryRelease& operator=(const IdleMemoryRelease&) = delete;

    // A request begins, and ends (each start is followed by one end): once none is running and none has
    // ended for `idleSeconds`, the room is given back (checked every quarter of that, so within a
    // quarter more).
    void started();
    void finished();
    // Something was freed outside a request (a connection's server as the connection ends): it is given
    // back with the rest once the process is idle.
    void freed();

private:
    struct State;

    // A give-back is owed from now: the idle stretch starts again and the timer ticks. Called with the
    // state's lock held.
    void oweGiveBack();

    const std::shared_ptr<Platform::TimerScheduler> timers_;
    // Shared with a tick under way, so that a tick still running as this goes finds it whole.
    const std::shared_ptr<State> state_;
};

} // namespace kestrio
