#pragma once

#include "Platform/ProcessControl.h"
#include "Platform/Simulated/FakeClock.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace kestrio::TestSupport {

// Simulated processes for code that signals: each reacts to each signal its own way on a FakeClock,
// and another process can take a pid that a pinned one had (with a later start time), as pids are
// reused. No real signal is ever sent. One thread at a time.
class FakeProcessControl final : public Platform::ProcessControl {
public:
    struct Reaction {
        enum class Kind { exit, ignore, refuse };
        Kind kind = Kind::exit;
        double delay = 0; // for exit: seconds from the signal to the exit

        static Reaction exitNow() { return {Kind::exit, 0}; }
        static Reaction exitAfter(double seconds) { return {Kind::exit, seconds}; }
        static Reaction ignore() { return {Kind::ignore, 0}; }
        // EPERM, as a process of another user answers.
        static Reaction refuse() { return {Kind::refuse, 0}; }
    };

    // One signal that reached a process.
    struct Delivery {
        std::int32_t pid = 0;
        std::uint64_t startTime = 0;
        int signal = 0;
        double time = 0; // monotonic

        bool operator==(const Delivery&) const = default;
    };

    explicit FakeProcessControl(std::shared_ptr<Platform::FakeClock> clock, std::int32_t ownPid = 99);

    // A new process under `pid`, replacing any earlier one there; a signal it has no reaction for
    // ends it at once. Returns its start time.
    std::uint64_t start(std::int32_t pid, std::map<int, Reaction> reactions = {});
    void exit(std::int32_t pid);
    bool isRunning(std::int32_t pid) const;
    // Pinning fails with this error from now on; 0 lets it succeed again.
    void failPinning(int errorNumber) { pinError_ = errorNumber; }
    const std::vector<Delivery>& deliveries() const { return deliveries_; }

    std::int32_t ownPid() const override { return ownPid_; }
    std::unique_ptr<Platform::PinnedProcess> pin(std::int32_t pid) override;

private:
    struct Process {
        std::uint64_t startTime = 0;
        std::map<int, Reaction> reactions;
        bool running = true;
    };
    class Pinned;

    bool runs(std::int32_t pid, std::uint64_t startTime) const;
    Platform::SignalOutcome deliver(std::int32_t pid, std::uint64_t startTime, int signal);

    std::shared_ptr<Platform::FakeClock> clock_;
    std::int32_t ownPid_;
    std::map<std::int32_t, Process> processes_;
    std::vector<Delivery> deliveries_;
    std::uint64_t lastStartTime_ = 0;
    int pinError_ = 0;
};

} // namespace kestrio::TestSupport
