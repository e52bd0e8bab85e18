#pragma once

#include "HostKit/HostContext.h"
#include "KestrioHost/LaunchedBinary.h"
#include "Platform/Ipc.h"

#include <functional>
#include <memory>
#include <mutex>

namespace kestrio {

// The host agent's listener delegate: it gives every accepted connection a service of its own with a
// full server, counts the live connections, and decides when the agent retires.
//
// Retirement: at a check with no live connection, when the executable file has changed since launch or
// the agent has had no connection for `idleExitAfter` seconds (counted from launch or from the last
// connection's end, on the clock that counts suspend), and the input gate is free. The gate is then
// kept, so no wrapped tool of a connection that has ended can start half an action; the "RETIRE"
// record is written, the listener invalidated and the process ended (`exitProcess`, which does not
// return in the agent).
//
// The name: at every check, once the executable file has changed, the listener gives its name up (the
// next client starts the new program under it) while the connections made go on; until then the
// listener takes its name back if it was taken from it. A connection that comes once another file
// stands at the path is refused, and the name given up at once, as at a check: the new program's
// clients admit only the program now at its path. A file only given a new modification time (touched)
// is still the program they admit: its connections are taken until the next check.
//
// A connection for which no thread can be had (the process is at its thread limit) is refused; the
// others go on.
//
// Threads: connections are accepted on the listener's thread, their handlers run on their reader
// threads, checks come from a timer; one lock guards the count, the idle clock and the reading of the
// executable file's version.
class HostDelegate final : public Platform::IpcListenerDelegate,
                           public std::enable_shared_from_this<HostDelegate> {
public:
    static constexpr double idleExitAfter = 600;

    // Made at launch: the idle clock starts, and `binary` has read the executable file's version now.
    HostDelegate(const HostContext& host, LaunchedBinary binary, std::function<void()> exitProcess);

    bool shouldAcceptNewConnection(const std::shared_ptr<Platform::IpcConnection>& connection) override;

    // The listener to give up on retirement.
    void setRetirementListener(std::shared_ptr<Platform::IpcListener> listener);
    // The timer's check, once there is a retirement listener: it looks after the listener's name, then
    // exits if the agent may retire.
    void retirementTick();

    int liveConnections() const;

private:
    bool binaryChanged() const;
    bool binaryReplaced() const;
    // The check with the executable file read once by the caller: `changed` says what it found.
    void retire(bool changed);
    void exitIfRetirable(Platform::IpcListener& listener, bool changed);
    void connectionEnded();

    const HostContext& host_;
    const LaunchedBinary binary_;
    const std::function<void()> exitProcess_;
    mutable std::mutex mutex_;
    int liveConnections_ = 0;
    double lastBecameIdleAt_; // on the clock's suspend-aware time
    // Held weakly: the listener holds this delegate, and the agent holds the listener.
    std::weak_ptr<Platform::IpcListener> retirementListener_;
};

} // namespace kestrio
