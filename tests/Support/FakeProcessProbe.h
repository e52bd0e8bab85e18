#pragma once

#include "Platform/ProcessProbe.h"

#include <cstdint>
#include <map>
#include <optional>

namespace kestrio::TestSupport {

// A process table for start-time and liveness questions: a pid the test never ran (or ended) has no
// process. Every probe is counted, so tests can check what was (and was not) asked. One thread at a
// time.
class FakeProcessProbe final : public Platform::ProcessProbe {
public:
    struct Process {
        std::optional<std::uint64_t> startMicros;
        Platform::ProcessSignalProbe signal = Platform::ProcessSignalProbe::delivered;
    };

    void run(std::int32_t pid, std::optional<std::uint64_t> startMicros) { table_[pid] = {startMicros}; }
    // The pid is now another process.
    void restart(std::int32_t pid, std::uint64_t startMicros) { table_[pid].startMicros = startMicros; }
    void end(std::int32_t pid) { table_.erase(pid); }
    void setSignal(std::int32_t pid, Platform::ProcessSignalProbe signal) { table_[pid].signal = signal; }
    void setStartTime(std::int32_t pid, std::optional<std::uint64_t> startMicros) {
        table_[pid].startMicros = startMicros;
    }

    std::optional<std::uint64_t> startTimeMicros(std::int32_t pid) const override {
        ++startTimeReads;
        if (pid <= 0) {
            ++probesOfNonPositivePids;
        }
        const auto found = table_.find(pid);
        return found == table_.end() ? std::nullopt : found->second.startMicros;
    }
    Platform::ProcessSignalProbe signalProbe(std::int32_t pid) const override {
        ++signalProbes;
        if (pid <= 0) {
            ++probesOfNonPositivePids;
            return Platform::ProcessSignalProbe::invalidPid;
        }
        const auto found = table_.find(pid);
        return found == table_.end() ? Platform::ProcessSignalProbe::noSuchProcess : found->second.signal;
    }

    mutable int startTimeReads = 0;
    mutable int signalProbes = 0;
    mutable int probesOfNonPositivePids = 0;

private:
    std::map<std::int32_t, Process> table_;
};

} // namespace kestrio::TestSupport
