#pragma once

#include "Platform/Clock.h"
#include "Platform/ProcessControl.h"

#include <memory>
#include <vector>

// Stopping host agent processes: the control app asks them to quit and waits for them a while.
namespace kestrio::HostLifecycle {

inline constexpr double exitDeadline = 3;
inline constexpr double pollInterval = 0.1;
inline constexpr int terminateSignal = 15;
inline constexpr int killSignal = 9;

// Blocks until every process has ended or `deadline` seconds have passed, checking every 0.1 s. Once
// half the deadline has passed, the processes still running are killed. Each process is reached
// through its pin, so a pid that another process took in the meantime is never signalled. A process
// that cannot be signalled (not ours) counts as running until the deadline.
void waitForExit(const std::vector<std::unique_ptr<Platform::PinnedProcess>>& processes, double deadline,
                 Platform::Clock& clock);

} // namespace kestrio::HostLifecycle
