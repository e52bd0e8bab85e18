/*
 * Answers both questions by looking the pid up in the simulated desktop's process table on every
 * call, so an ended or unknown process reads as absent. Pids of zero or below are turned away
 * before any lookup.
 */
#include "Platform/Simulated/SimulatedProcessProbe.h"

#include "Platform/Simulated/SimulatedDesktop.h"

namespace kestrio::Platform {

std::optional<std::uint64_t> SimulatedProcessProbe::startTimeMicros(std::int32_t pid) const {
    if (pid <= 0) {
        return std::nullopt;
    }
    const std::optional<SimulatedProcess> process = desktop_->process(pid);
    // A negative start time counts as unknown, so the cast to unsigned below never sees a negative
    // value.
    if (!process || process->startMicros < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(process->startMicros);
}

ProcessSignalProbe SimulatedProcessProbe::signalProbe(std::int32_t pid) const {
    if (pid <= 0) {
        return ProcessSignalProbe::invalidPid;
    }
    const std::optional<SimulatedProcess> process = desktop_->process(pid);
    return process ? ProcessSignalProbe::delivered : ProcessSignalProbe::noSuchProcess;
}

} // namespace kestrio::Platform
