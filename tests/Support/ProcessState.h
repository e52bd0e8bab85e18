#pragma once

#include "Platform/Posix/PosixProcessProbe.h"
#include "Support/WaitsFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <system_error>
#include <vector>

// What another process is doing, as /proc shows it: for the tests that run the built programs and wait
// for one of them to stop, or to have nothing left to do.
namespace kestrio::TestSupport {

// The state of a process or thread as /proc shows it ('S' asleep, 'T' stopped, 'Z' a zombie), or 0
// once it has gone.
inline char processState(pid_t pid) {
    const std::optional<std::string> stat = Platform::PosixProcessProbe::statOf(pid);
    const std::optional<std::string_view> state =
        stat ? Platform::PosixProcessProbe::statField(*stat, 3) : std::nullopt;
    return state ? state->front() : '\0';
}

// The ids of the process's threads; none once it has gone. A thread that has ended is no longer among
// them, and runs nothing more.
inline std::set<pid_t> threadsOf(pid_t pid) {
    std::set<pid_t> threads;
    std::error_code error;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        threads.insert(std::stoi(task.path().filename().string()));
    }
    return threads;
}

// Whether every thread of the process is in `state`; false once it has gone.
inline bool allThreadsIn(pid_t pid, char state) {
    const std::set<pid_t> threads = threadsOf(pid);
    // A thread's own /proc entry shows its state, though /proc lists only processes.
    return !threads.empty() && std::all_of(threads.begin(), threads.end(),
                                           [&](pid_t thread) { return processState(thread) == state; });
}

// Whether every thread of the process is asleep, waiting for something: none runs or is ready to.
inline bool sleeps(pid_t pid) {
    return allThreadsIn(pid, 'S');
}

// Whether the processes went quiet within the limit: three looks in a row found every thread of them
// asleep and `progress` (a count of what they have done, such as a log's records) unchanged. One look
// alone may fall between two steps of their work.
inline testing::AssertionResult goesQuiet(const std::string& what, const std::vector<pid_t>& pids,
                                          const std::function<std::size_t()>& progress) {
    std::size_t last = progress();
    int quietLooks = 0;
    return waitsFor(what + " to go quiet", [&] {
        const std::size_t now = progress();
        const bool asleep = std::all_of(pids.begin(), pids.end(), sleeps);
        quietLooks = now == last && asleep ? quietLooks + 1 : 0;
        last = now;
        return quietLooks == 3;
    });
}

} // namespace kestrio::TestSupport
