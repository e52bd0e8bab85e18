/*
 * Runs repeating callbacks on one worker thread, which starts with the first timer. startPeriodic
 * files an entry under the shared mutex and wakes the worker. The worker picks the earliest due
 * entry, waits on the condition variable until that entry is due or something changes, and runs
 * its tick with the mutex released. Each returned timer holds the shared state and removes its
 * entry when destroyed, waiting out a tick in progress unless called from inside that tick. The
 * scheduler's destructor stops the worker and joins it.
 */
#include "Platform/Posix/ThreadTimerScheduler.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

namespace kestrio::Platform {

namespace {

constexpr double shortestInterval = 0.001;
// Far beyond any timer the system starts; keeps the time arithmetic in range.
constexpr double longestTimerWaitSeconds = 1e7;

struct Entry {
    double due = 0;
    double interval = 0;
    std::function<void()> tick;
    bool stopped = false; // stopped from inside its own tick: removed once the tick returns
};

} // namespace

struct ThreadTimerScheduler::State {
    std::shared_ptr<Clock> clock;
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::uint64_t, Entry> timers;
    // Ids start at 1, which leaves 0 free to mean no timer in ticking.
    std::uint64_t lastId = 0;
    std::uint64_t ticking = 0; // the timer whose tick runs now, 0 for none
    bool stopping = false;
    std::thread worker;

    void run() {
        std::unique_lock lock(mutex);
        while (!stopping) {
            if (timers.empty()) {
                changed.wait(lock);
                continue;
            }
            auto next = std::min_element(timers.begin(), timers.end(), [](const auto& a, const auto& b) {
                return a.second.due < b.second.due;
            });
            const double now = clock->monotonicNow();
            if (next->second.due > now) {
                const double wait = std::min(next->second.due - now, longestTimerWaitSeconds);
                changed.wait_for(lock, std::chrono::duration<double>(wait));
                continue;
            }
            // The reference stays valid with the mutex released: map nodes do not move when others
            // are added or erased, and a stop from another thread waits until ticking is cleared.
            Entry& entry = next->second;
            // A tick that comes late does not make up for the ticks it missed.
            entry.due += (std::floor((now - entry.due) / entry.interval) + 1) * entry.interval;
            ticking = next->first;
            lock.unlock();
            entry.tick(); // the entry stays in the map until `ticking` is cleared
            lock.lock();
            if (entry.stopped) {
                timers.erase(ticking);
            }
            ticking = 0;
            changed.notify_all();
        }
    }

    void stop(std::uint64_t id) {
        std::unique_lock lock(mutex);
        const auto found = timers.find(id);
        if (found == timers.end()) {
            return;
        }
        // Waiting here from within the tick itself would never end, since ticking is cleared only
        // after the tick returns; the worker erases the entry instead.
        if (ticking == id && std::this_thread::get_id() == worker.get_id()) {
            found->second.stopped = true;
            return;
        }
        // Once this returns, the tick is not running and never runs again.
        changed.wait(lock, [&] { return ticking != id; });
        timers.erase(id);
    }
};

namespace {

class ThreadTimer final : public PeriodicTimer {
public:
    ThreadTimer(std::shared_ptr<ThreadTimerScheduler::State> state, std::uint64_t id)
        : state_(std::move(state)), id_(id) {}
    ~ThreadTimer() override { state_->stop(id_); }

private:
    std::shared_ptr<ThreadTimerScheduler::State> state_;
    std::uint64_t id_;
};

} // namespace

ThreadTimerScheduler::ThreadTimerScheduler(std::shared_ptr<Clock> clock) : state_(std::make_shared<State>()) {
    state_->clock = std::move(clock);
}

ThreadTimerScheduler::~ThreadTimerScheduler() {
    {
        std::lock_guard lock(state_->mutex);
        // The flag is set under the mutex so that the worker cannot check it and then miss the
        // notification.
        state_->stopping = true;
    }
    state_->changed.notify_all();
    if (state_->worker.joinable()) {
        state_->worker.join();
    }
}

std::unique_ptr<PeriodicTimer> ThreadTimerScheduler::startPeriodic(double interval,
                                                                   std::function<void()> tick) {
    // std::max(NaN, 0.001) would give NaN back, which is why NaN is tested separately.
    const double period = std::isnan(interval) ? shortestInterval : std::max(interval, shortestInterval);
    std::uint64_t id = 0;
    {
        std::lock_guard lock(state_->mutex);
        id = ++state_->lastId;
        state_->timers[id] = Entry{state_->clock->monotonicNow() + period, period, std::move(tick)};
        if (!state_->worker.joinable()) {
            // A raw pointer is enough here because the destructor joins the thread before state_
            // lets the state go.
            state_->worker = std::thread([state = state_.get()] { state->run(); });
        }
    }
    state_->changed.notify_all();
    return std::make_unique<ThreadTimer>(state_, id);
}

} // namespace kestrio::Platform
