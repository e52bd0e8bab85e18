#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrio::Platform {

// Runs one program as a child process, synchronously, with a time limit. No shell is involved: the
// executable is an absolute path and the arguments reach the child as they are. Environment, working
// directory and standard input are inherited. Any thread may run a command while others do: each call
// has its own child and blocks only its caller.
class CommandRunner {
public:
    // What became of a child whose output was discarded.
    struct Outcome {
        enum class Kind { exited, failedToLaunch, timedOut };
        Kind kind = Kind::failedToLaunch;
        // The termination status when `exited`: the exit code, or the number of the ending signal. When
        // `timedOut`, the status of the stopped child (the signal that ended it), or -1 when it did not
        // end even after the kill signal.
        std::int32_t status = -1;
        bool operator==(const Outcome&) const = default;
    };

    // The status and the bytes of a child whose output was captured. The status is -1 when the child
    // could not be launched, or did not end even after the kill signal.
    struct Captured {
        std::int32_t status = -1;
        std::string data;
    };

    virtual ~CommandRunner() = default;

    // Whether the command reaches a child as written: an absolute executable path (nothing is looked
    // up, the working directory plays no part), and no NUL in it or in any argument (a NUL would
    // silently cut the text short and change what the command does). Every runner answers any other
    // command as a failed launch, without running anything.
    static bool isLaunchable(const std::string& executable, const std::vector<std::string>& arguments) {
        const auto holdsNul = [](const std::string& text) { return text.find('\0') != std::string::npos; };
        return !executable.empty() && executable.front() == '/' && !holdsNul(executable) &&
               std::none_of(arguments.begin(), arguments.end(), holdsNul);
    }

    // Standard output (and standard error too when `captureStderr`) into the result; otherwise the
    // null device. Past `timeoutSeconds` the child is asked to terminate, then killed.
    virtual Captured runCapturing(const std::string& executable, const std::vector<std::string>& arguments,
                                  bool captureStderr, double timeoutSeconds) = 0;

    // Both output streams to the null device. A timeout of 0 or less only looks whether the child has
    // already ended.
    virtual Outcome runDiscardingOutput(const std::string& executable,
                                        const std::vector<std::string>& arguments, double timeoutSeconds) = 0;
};

} // namespace kestrio::Platform
