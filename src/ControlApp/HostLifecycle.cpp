/*
 * Finds the host processes serving this runtime folder, signals them to end and waits with
 * escalation. startUp chooses from the command-line flags. With unregisterAndExit, it stops every
 * host and unregisters the agent. With registerAndExit, it registers, then waits for stale hosts
 * to end. Otherwise it registers and returns nothing so the app goes on. A host is stale when its
 * bundle differs from this app's resolved bundle.
 */
#include "ControlApp/HostLifecycle.h"

#include "ControlApp/ResolvedPath.h"
#include "HostProtocol/BundleLayout.h"

#include <algorithm>

namespace kestrio::HostLifecycle {

namespace {

constexpr std::string_view hostProgramName = "/KestrioHost";

bool allEnded(const Processes& processes) {
    return std::none_of(processes.begin(), processes.end(),
                        [](const auto& process) { return process->isRunning(); });
}

// Every running host process of this runtime folder, wherever it lies, with the bundle it was started
// from when it lies in one.
struct HostProcess {
    std::int32_t pid = 0;
    std::optional<std::string> bundle;
};

std::vector<HostProcess> runningHosts(const Hosts& hosts) {
    std::vector<HostProcess> found;
    for (const auto& process : hosts.processes.ownProcesses()) {
        // Skips processes with no known program, other programs, this control process itself, and
        // hosts serving a different runtime folder.
        if (!process.executable || !process.executable->ends_with(hostProgramName) ||
            process.pid == hosts.control.ownPid() || !hosts.servesOwnRuntimeFolder(process.pid)) {
            continue;
        }
        // The bundle is nothing when the program lies in no bundle; such a host never equals the
        // own bundle, so it counts as stale.
        found.push_back({process.pid, BundleLayout::bundleOf(*process.executable)});
    }
    return found;
}

Processes terminate(const Hosts& hosts, const std::vector<HostProcess>& targets) {
    Processes pinned;
    for (const auto& target : targets) {
        // The pinned handles returned here are what waitForExit polls and, if needed, kills.
        auto process = hosts.control.pin(target.pid);
        process->send(terminateSignal);
        pinned.push_back(std::move(process));
    }
    return pinned;
}

bool contains(const std::vector<std::string>& arguments, std::string_view flag) {
    return std::find(arguments.begin(), arguments.end(), flag) != arguments.end();
}

} // namespace

void waitForExit(const Processes& processes, double deadline, Platform::Clock& clock) {
    if (processes.empty()) {
        return;
    }
    const double start = clock.monotonicNow();
    bool forced = false;
    // Elapsed time comes from the monotonic clock each round, so sleep length does not skew the
    // deadline. With a deadline of 4, the loop polls for up to 4 seconds. It sends the kill signal
    // to survivors once 2 have passed. It then returns without reporting any that still run.
    for (double elapsed = 0; elapsed < deadline; elapsed = clock.monotonicNow() - start) {
        if (allEnded(processes)) {
            return;
        }
        // The kill escalation happens at most once, at the halfway point.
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

Processes terminateStaleHostsReturningThem(const Hosts& hosts) {
    // The system lists each process's program with its links resolved; so is our own bundle's path, so
    // that an app reached through a link still knows its own host.
    const std::string ownBundle = resolvedPath(hosts.ownBundle);
    std::vector<HostProcess> stale = runningHosts(hosts);
    std::erase_if(stale, [&ownBundle](const HostProcess& host) { return host.bundle == ownBundle; });
    return terminate(hosts, stale);
}

bool unregisterAndStopOwnHosts(const Hosts& hosts, Platform::AgentService& agent, std::ostream& errors) {
    // Every host of this runtime folder, the own bundle's included, is stopped and awaited before
    // the agent is unregistered.
    waitForExit(terminate(hosts, runningHosts(hosts)), exitDeadline, hosts.clock);
    hosts.clearStoppedHostsName();
    // An agent that is already unregistered counts as success. A failed unregister writes its text
    // with the prefix and yields false, which startUp turns into exit code 1.
    if (agent.status() == Platform::AgentStatus::notRegistered) {
        return true;
    }
    const std::optional<std::string> failure = agent.unregisterAgent();
    if (!failure) {
        return true;
    }
    errors << unregisterFailedPrefix << *failure << '\n';
    errors.flush();
    return false;
}

std::optional<int> startUp(const std::vector<std::string>& arguments, const Hosts& hosts,
                           Platform::AgentService& agent, std::ostream& errors) {
    if (contains(arguments, unregisterAndExit)) {
        return unregisterAndStopOwnHosts(hosts, agent, errors) ? 0 : 1;
    }
    // The window shows the agent's actual state; a failure here has nowhere else to go.
    (void)agent.registerAgent();
    // Stale hosts are always signaled, but only registerAndExit waits for them to end.
    const Processes stale = terminateStaleHostsReturningThem(hosts);
    if (contains(arguments, registerAndExit)) {
        waitForExit(stale, exitDeadline, hosts.clock);
        return 0;
    }
    return std::nullopt;
}

} // namespace kestrio::HostLifecycle
