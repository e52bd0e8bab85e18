#pragma once

#include "Platform/AgentService.h"
#include "Platform/Clock.h"
#include "Platform/ProcessControl.h"
#include "Platform/ProcessList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// The host agent's processes and registration at the control app's start, and its two command-line
// modes. Main thread; the waits block it for at most the deadline plus one poll.
namespace kestrio::HostLifecycle {

inline constexpr double exitDeadline = 3;
inline constexpr double pollInterval = 0.1;
inline constexpr int terminateSignal = 15;
inline constexpr int killSignal = 9;
inline constexpr std::string_view registerAndExit = "--register-and-exit";
inline constexpr std::string_view unregisterAndExit = "--unregister-and-exit";
inline constexpr std::string_view unregisterFailedPrefix = "unregister failed: ";

using Processes = std::vector<std::unique_ptr<Platform::PinnedProcess>>;

// What the lifecycle works on.
struct Hosts {
    const Platform::ProcessList& processes;
    Platform::ProcessControl& control;
    Platform::Clock& clock;
    // This app's bundle folder ("…/KestrioMCP.app"): only a host started from this bundle, symbolic
    // links resolved on both sides, is the app's own.
    std::string ownBundle;
    // Whether the host process serves the runtime folder this app's agent serves. Only such hosts are
    // ever stopped: another login session's or checkout's host serves clients that are not this app's.
    std::function<bool(std::int32_t pid)> servesOwnRuntimeFolder;
    // Removes what a host that was stopped left under the service's name; never a live host's.
    std::function<void()> clearStoppedHostsName;
};

// Blocks until every process has ended or `deadline` seconds have passed, checking every 0.1 s. Once
// half the deadline has passed, the processes still running are killed. Each process is reached
// through its pin, so a pid that another process took in the meantime is never signalled. A process
// that cannot be signalled (not ours) counts as running until the deadline.
void waitForExit(const Processes& processes, double deadline, Platform::Clock& clock);

// Asks every host process of this runtime folder not started from this bundle (another copy of the
// app, or a program that no longer lies in a bundle) to quit, and returns them. Does not wait.
Processes terminateStaleHostsReturningThem(const Hosts& hosts);

// Asks every host process of this runtime folder to quit, waits up to 3 s for them, clears what they
// left under the service's name, then removes the agent's registration unless it is not registered. False
// when removing it failed, which is written to `errors`.
bool unregisterAndStopOwnHosts(const Hosts& hosts, Platform::AgentService& agent, std::ostream& errors);

// The app's start: "--unregister-and-exit" anywhere unregisters (exit status 0, or 1 when removing the
// registration failed) and does nothing else; otherwise the agent is registered (a failure is
// silent) and stale hosts of this runtime folder are asked to quit, and "--register-and-exit" then waits up
// to 3 s for them (exit status 0 whatever happened). Nothing when the app goes on to show its window.
std::optional<int> startUp(const std::vector<std::string>& arguments, const Hosts& hosts,
                           Platform::AgentService& agent, std::ostream& errors);

} // namespace kestrio::HostLifecycle
