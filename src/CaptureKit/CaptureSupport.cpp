/*
 * Provides the private screenshots folder, shell runs of child programs, the booted simulator list
 * and pruning of old PNGs. bootedSimulators runs simctl through shellOutput and parses the
 * runtimes. It orders them with runtimeComesFirst, which builds on compareNumerically, and
 * flattens each runtime's devices, sorted by udid. Creation and pruning both join
 * screenshotsFolderName to the user's temporary folder, so they act on the same path.
 */
#include "CaptureKit/CaptureSupport.h"

#include "KestrioMCPCore/Process/Shell.h"
#include "KestrioMCPCore/Simulator/SimulatorCommand.h"
#include "Text/Text.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace kestrio::CaptureSupport {

namespace {

constexpr std::string_view iOSRuntimeMarker = "SimRuntime.iOS";
constexpr std::string_view screenshotExtension = "png";

bool isDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Compares digit runs by their value and everything else character by character, as a numeric string
// comparison does without a locale: "iOS-17-2" is greater than "iOS-9-3". Negative, zero or positive.
int compareNumerically(std::string_view a, std::string_view b) {
    // Separate indices are needed because digit runs of different lengths advance the two texts by
    // different amounts.
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            const std::size_t runA = i;
            const std::size_t runB = j;
            while (i < a.size() && isDigit(a[i])) {
                ++i;
            }
            while (j < b.size() && isDigit(b[j])) {
                ++j;
            }
            std::string_view numberA = a.substr(runA, i - runA);
            std::string_view numberB = b.substr(runB, j - runB);
            // Leading zeros are dropped so "007" and "7" both become "7"; an all-zero run finds no
            // non-zero digit, and the clamp to its size leaves it empty.
            numberA.remove_prefix(std::min(numberA.find_first_not_of('0'), numberA.size()));
            numberB.remove_prefix(std::min(numberB.find_first_not_of('0'), numberB.size()));
            // After trimming, a longer run is a larger number: "17" against "9" has length 2
            // against 1 and returns 1.
            if (numberA.size() != numberB.size()) {
                return numberA.size() < numberB.size() ? -1 : 1;
            }
            // For runs of equal length, comparing the digits as text gives the numeric order.
            if (const int order = numberA.compare(numberB); order != 0) {
                return order;
            }
            // Runs of equal value, such as "07" and "7", do not decide; the comparison goes on
            // after both runs.
            continue;
        }
        if (a[i] != b[j]) {
            // Bytes are compared unsigned, so UTF-8 bytes above 0x7F sort after ASCII.
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
        }
        ++i;
        ++j;
    }
    // When one text runs out, the one with characters left is greater: "iOS-17" against "iOS-17-2"
    // gives -1; both exhausted gives 0.
    return (i < a.size()) - (j < b.size());
}

// iOS runtimes first; within each kind the newest (numerically greatest) first.
bool runtimeComesFirst(const std::string& a, const std::string& b) {
    const bool aIsIOS = a.find(iOSRuntimeMarker) != std::string::npos;
    const bool bIsIOS = b.find(iOSRuntimeMarker) != std::string::npos;
    if (aIsIOS != bIsIOS) {
        // The iOS marker outranks any version number.
        return aIsIOS;
    }
    // A runtime comes first when it compares greater, which orders each kind in descending
    // version.
    return compareNumerically(a, b) > 0;
}

// The devices of one runtime that have a udid, by udid; a device without a name goes by its udid.
std::vector<SimulatorDevice> devicesOf(const std::vector<Json::Value>& runtime) {
    std::vector<SimulatorDevice> devices;
    for (const Json::Value& entry : runtime) {
        const auto udid = entry.find("udid");
        // An entry without a string udid cannot be addressed, so it is left out.
        if (udid == entry.end() || !udid->is_string()) {
            continue;
        }
        const auto name = entry.find("name");
        devices.push_back({udid->get<std::string>(), name != entry.end() && name->is_string()
                                                         ? name->get<std::string>()
                                                         : udid->get<std::string>()});
    }
    // Sorting by udid bytes makes the device order independent of the order simctl printed them
    // in.
    std::sort(devices.begin(), devices.end(),
              [](const SimulatorDevice& a, const SimulatorDevice& b) { return a.udid < b.udid; });
    return devices;
}

// The part of a file name after its last dot; none for a name whose only dot leads it (".png").
std::string_view extensionOf(std::string_view name) {
    const auto dot = name.rfind('.');
    // "a.b.png" gives "png", and ".png" gives nothing, so a file named just ".png" is never
    // pruned.
    return dot == std::string_view::npos || dot == 0 ? std::string_view() : name.substr(dot + 1);
}

} // namespace

Platform::FileSystem::Folder createScreenshotsDirectory(Platform::FileSystem& files) {
    const Platform::FileSystem::Folder temporary = files.userTemporaryDirectory();
    // The path is built even when the temporary folder failed, so the caller can name the folder
    // it meant.
    const std::string path = temporary.path + "/" + screenshotsFolderName;
    if (temporary.failure) {
        return {path, temporary.failure};
    }
    // The folder is usable only when ensurePrivateDirectory reports no failure, which the result
    // passes on.
    return {path, files.ensurePrivateDirectory(path)};
}

ProcessResult runProcess(Platform::CommandRunner& runner, const std::string& executable,
                         const std::vector<std::string>& arguments, bool capture, double timeoutSeconds) {
    // Without capture the output is discarded, so the result's data stays empty.
    if (!capture) {
        const auto outcome = Shell::runDiscardingOutput(runner, executable, arguments, timeoutSeconds);
        return {outcome.status, {}};
    }
    auto captured = Shell::runCapturing(runner, executable, arguments, false, timeoutSeconds);
    return {captured.status, std::move(captured.data)};
}

std::string shellOutput(Platform::CommandRunner& runner, const std::string& executable,
                        const std::vector<std::string>& arguments, double timeoutSeconds) {
    return Text::repairedUTF8(runProcess(runner, executable, arguments, true, timeoutSeconds).data);
}

std::vector<SimulatorDevice> bootedSimulators(Platform::CommandRunner& runner, double timeoutSeconds) {
    const std::string output = shellOutput(runner, SimulatorCommand::executable,
                                           SimulatorCommand::listBootedDevicesArguments(), timeoutSeconds);
    auto runtimes = SimulatorCommand::devicesByRuntime(output);
    // Output that yields no runtime list, for example from a run that printed nothing, gives an
    // empty list.
    if (!runtimes) {
        return {};
    }
    // std::sort is not stable, so runtimes that compare equal may come out in either order.
    std::sort(runtimes->begin(), runtimes->end(),
              [](const SimulatorCommand::RuntimeDevices& a, const SimulatorCommand::RuntimeDevices& b) {
                  return runtimeComesFirst(a.runtime, b.runtime);
              });
    std::vector<SimulatorDevice> booted;
    for (const auto& runtime : *runtimes) {
        const std::vector<SimulatorDevice> devices = devicesOf(runtime.devices);
        // Appending runtime by runtime keeps the runtime order and the udid order within each
        // runtime.
        booted.insert(booted.end(), devices.begin(), devices.end());
    }
    return booted;
}

void pruneOldScreenshots(Platform::FileSystem& files, const Platform::Clock& clock, double maxAgeSeconds) {
    const Platform::FileSystem::Folder temporary = files.userTemporaryDirectory();
    // Without a temporary folder there is nothing to prune.
    if (temporary.failure) {
        return;
    }
    const auto folder = files.openDirectory(temporary.path + "/" + screenshotsFolderName);
    // A folder that cannot be opened is left alone, and it is never created here.
    if (!folder) {
        return;
    }
    // With now at 10000 and a maximum age of 3600 the cutoff is 6400: a file modified at 6000 is
    // removed, one at 6400 stays.
    const double cutoff = clock.wallNow() - maxAgeSeconds;
    for (const auto& entry : folder->entries()) {
        // An entry without a modification time is kept.
        if (extensionOf(entry.name) == screenshotExtension && entry.modificationTime &&
            *entry.modificationTime < cutoff) {
            folder->remove(entry.name);
        }
    }
}

} // namespace kestrio::CaptureSupport
