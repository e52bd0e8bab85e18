#include "HostKit/IdleMemoryRelease.h"

#include <cstddef>
#include <mutex>
#include <utility>

namespace kestrio {

struct IdleMemoryRelease::State {
    State(std::shared_ptr<Platform::Clock> clock, std::function<void()> giveBack, double idleSeconds)
        : clock(std::move(clock)), giveBack(std::move(giveBack)), idleSeconds(idleSeconds) {}

    const std::shared_ptr<Platform::Clock> clock;
    const std::function<void()> giveBack;
    const double idleSeconds;
    std::mutex mutex;
    std::size_t running = 0;
    double lastFinished = 0;
    std::unique_ptr<Platform::PeriodicTimer> timer; // while a give-back is owed

    void tick() {
        std::unique_ptr<Platform::PeriodicTimer> done;
        {
            std::lock_guard lock(mutex);
            if (running > 0 || clock->monotonicNow() - lastFinished < idleSeconds) {
                return;
            }
            done = std::move(timer);
        }
        giveBack();
        // `done` ends here, inside its own tick: no tick runs again until a request ends.
    }
};

IdleMemoryRelease::IdleMemoryRelease(std::shared_ptr<Platform::TimerScheduler> timers,
                                     std::shared_ptr<Platform::Clock> clock, std::function<void()> giveBack,
                                     double idleSeconds)
    : timers_(std::move(timers)),
      state_(std::make_shared<State>(std::move(clock), std::move(giveBack), idleSeconds)) {}

IdleMemoryRelease::~IdleMemoryRelease() {
    // Outside the lock: the timer's end waits for a tick that may be waiting for it.
    std::unique_ptr<Platform::PeriodicTimer> timer;
    {
        std::lock_guard lock(state_->mutex);
        timer = std::move(state_->timer);
    }
}

void IdleMemoryRelease::started() {
    std::lock_guard lock(state_->mutex);
    ++state_->running;
}

void IdleMemoryRelease::finished() {
    std::lock_guard lock(state_->mutex);
    --state_->running;
    oweGiveBack();
}

void IdleMemoryRelease::freed() {
    std::lock_guard lock(state_->mutex);
    oweGiveBack();
}

void IdleMemoryRelease::oweGiveBack() {
    state_->lastFinished = state_->clock->monotonicNow();
    if (!state_->timer) {
        // The tick holds the state weakly: a timer the scheduler keeps past its end (as virtual time
        // does) must not keep the state, and the clock it holds, alive.
        state_->timer =
            timers_->startPeriodic(state_->idleSeconds / 4, [weakState = std::weak_ptr<State>(state_)] {
                if (const auto state = weakState.lock()) {
                    state->tick();
                }
            });
    }
}

} // namespace kestrio
