#include "ControlApp/HostLifecycle.h"

#include <algorithm>

namespace kestrio::HostLifecycle {

namespace {

bool allEnded(const std::vector<std::unique_ptr<Platform::PinnedProcess>>& processes) {
    return std::none_of(processes.begin(), processes.end(),
                        [](const auto& process) { return process->isRunning(); });
}

} // namespace

void waitForExit(const std::vector<std::unique_ptr<Platform::PinnedProcess>>& processes, double deadline,
                 Platform::Clock& clock) {
    if (processes.empty()) {
        return;
    }
    const double start = clock.monotonicNow();
    bool forced = false;
    for (double elapsed = 0; elapsed < deadline; elapsed = clock.monotonicNow() - start) {
        if (allEnded(processes)) {
            return;
        }
        if (!forced && elapsed >= deadline / 2) {
            forced = true;
            for (const auto& process : processes) {
                if (process->isRunning()) {
                    process->send(killSignal);
                }
            }
        }
        clock.sleepFor(pollInterval);
    }
}

} // namespace kestrio::HostLifecycle
