#pragma once

#include "Platform/Clock.h"
#include "Platform/CommandRunner.h"
#include "Platform/FileSystem.h"

#include <cstdint>
#include <string>
#include <vector>

// The plumbing around the screen: the private folder screenshots go to when the agent names none, a
// child-process runner with a time limit and an escalating stop, the booted simulators, and pruning of
// old screenshots. Everything runs on the caller's thread and nothing throws.
namespace kestrio::CaptureSupport {

inline constexpr const char* screenshotsFolderName = "kestrio-screenshots";

// The screenshots folder inside the user's temporary folder, made (0700) unless it exists and checked
// to be private to the user: a real folder, not a link, owned by the user, closed to group and others.
// `failure` tells why it cannot be used; `path` is the folder meant either way.
Platform::FileSystem::Folder createScreenshotsDirectory(Platform::FileSystem& files);

struct ProcessResult {
    // The child's termination status (its exit code, or the signal that ended it); -1 when it could
    // not start or did not end even after the kill signal.
    std::int32_t status = -1;
    // Its standard output when captured; empty otherwise, or when not read in time.
    std::string data;
};

// Runs the program with standard error (and, unless `capture`, standard output) to the null device.
// Past the timeout the child is asked to terminate, then killed, then given up on (2 s apart with the
// real runner's grace times); its output is awaited 5 s at most once it ended. Every child is reaped
// and no descriptor leaks into it.
ProcessResult runProcess(Platform::CommandRunner& runner, const std::string& executable,
                         const std::vector<std::string>& arguments, bool capture, double timeoutSeconds);

// What the program printed, as text (ill-formed UTF-8 repaired); its status plays no part.
std::string shellOutput(Platform::CommandRunner& runner, const std::string& executable,
                        const std::vector<std::string>& arguments, double timeoutSeconds);

struct SimulatorDevice {
    std::string udid;
    std::string name;
    bool operator==(const SimulatorDevice&) const = default;
};

// The booted simulators from `simctl list devices booted -j`: runtimes with "SimRuntime.iOS" first,
// each kind newest version first, devices of a runtime by udid. Empty on any failure.
std::vector<SimulatorDevice> bootedSimulators(Platform::CommandRunner& runner, double timeoutSeconds);

// Removes the entries of the screenshots folder whose extension is exactly "png" and whose modification
// time is more than `maxAgeSeconds` before now (wall clock). The folder is never created; entries are
// judged by name and time alone and never reached through a link; every error is ignored.
void pruneOldScreenshots(Platform::FileSystem& files, const Platform::Clock& clock, double maxAgeSeconds);

} // namespace kestrio::CaptureSupport
