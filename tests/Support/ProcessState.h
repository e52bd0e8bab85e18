#pragma once

#include "Support/WaitsFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/types.h>
#include <system_error>
#include <vector>

// What another process is doing, as /proc shows it: for the tests that run the built programs and wait
// for one of them to stop, or to have nothing left to do.
namespace kestrio::TestSupport {

// The state a /proc "stat" file shows ('S' asleep, 'T' stopped, 'Z' a zombie), or 0 once it has gone.
inline char stateIn(const std::filesystem::path& stat) {
    std::ifstream file(stat);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::size_t nameEnd = text.rfind(") ");
    return nameEnd == std::string::npos || nameEnd + 2 >= text.size() ? '\0' : text[nameEnd + 2];
}

inline char processState(pid_t pid) {
    return stateIn("/proc/" + std::to_string(pid) + "/stat");
}

// Whether every thread of the process is asleep, waiting for something: none runs or is ready to.
inline bool sleeps(pid_t pid) {
    std::error_code error;
    bool any = false;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        if (stateIn(task.path() / "stat") != 'S') {
            return false;
        }
        any = true;
    }
    return any;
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
