#pragma once

#include "Platform/ProcessControl.h"
#include "Platform/Services.h"
#include "Json/Json.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kestrio {

// What the kill tool does once its two arguments are read: decide the process from the identity (an
// exact pid, signalled whatever the process is; otherwise the one app the resolver finds, window
// titles included), refuse the server's own process, then send one signal, or escalate SIGHUP, SIGTERM,
// SIGKILL until the process is gone. The process is pinned the moment its pid is decided, so neither a
// signal nor a liveness test ever reaches another process that takes the pid meanwhile: such a
// process reads as not running.
//
// Signals go through the services' process control (without one, every signal fails with ENOSYS)
// and every wait through their clock, which must be set; the resolver also uses their workspace,
// window server and accessibility. Runs on the calling thread and blocks it for up to about
// 1.5 s with one signal and 6 s for an escalation, plus the resolver's time. Never throws: every
// outcome is a result object with "success".
class AppTerminator {
public:
    static constexpr double oneSignalWaitSeconds = 1.5;
    static constexpr double escalationStepSeconds = 2.0;
    static constexpr double pollSeconds = 0.1;

    explicit AppTerminator(Platform::Services services) : services_(std::move(services)) {}

    // The result object for the "identity" and "signal" arguments, each absent when it is missing or
    // not a string. An absent or empty signal escalates.
    Json::Value terminate(const std::optional<std::string>& identity,
                          const std::optional<std::string>& signal) const;

    // A signal named in any case, with or without "SIG" (HUP, INT, QUIT, KILL, TERM), or a decimal
    // (an optional sign, then ASCII digits only) from 1 to 31; nothing for anything else: "0", "32",
    // "SIGUSR1", " 9".
    static std::optional<int> parseSignal(std::string_view text);

private:
    Json::Value signalOnce(std::int32_t pid, Platform::PinnedProcess& process, int signal,
                           const std::string& signalText) const;
    Json::Value escalate(std::int32_t pid, Platform::PinnedProcess& process) const;
    // Tests every `pollSeconds` from now until the process is gone or `seconds` have passed; whether
    // it is gone. A process gone at the first test costs no sleep.
    bool waitForExit(const Platform::PinnedProcess& process, double seconds) const;

    Platform::Services services_;
};

} // namespace kestrio
