/*
 * Carries out the kill tool. terminate turns the identity into a pid, refuses the server's own pid
 * and pins the process. It then sends one parsed signal through signalOnce or walks the escalation
 * table through escalate. Both paths signal only the pinned process and wait with waitForExit,
 * which polls it on the services' clock. Every outcome, including a failed send or a process
 * already gone, comes back as a JSON object with "success", built here or by ToolError.
 */
#include "AXKit/ToolKit/AppTerminator.h"

#include "AXKit/AppResolver.h"
#include "AXKit/ToolKit/AppDriving.h"
#include "KestrioMCPCore/Apps/RunningApps.h"
#include "KestrioMCPCore/Server/AppIdentity.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"
#include "Text/Text.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <limits>
#include <system_error>

namespace kestrio {

namespace {

using Platform::SignalOutcome;

// The server's launch agent label is appended at the call site to complete the command.
constexpr std::string_view restartAdvice =
    "This pid is the Kestrio server itself. To restart it, run: launchctl kickstart -k gui/$UID/";
constexpr std::string_view unknownSignalAdvice =
    "Use SIGHUP/SIGINT/SIGQUIT/SIGTERM/SIGKILL or a number 1-31. Signal 0 only probes existence — use "
    "list_running_apps to check liveness.";
constexpr std::string_view killFailedAdvice =
    "\"Operation not permitted\" means the process belongs to another "
    "user or is SIP-protected; this server cannot signal it.";
constexpr std::string_view notRunningNote = "not running";

struct NamedSignal {
    std::string_view name;
    int number;
};

// The names parseSignal accepts, in full form; each also matches without its "SIG" prefix.
constexpr std::array<NamedSignal, 5> namedSignals = {{
    {"SIGHUP", 1},
    {"SIGINT", 2},
    {"SIGQUIT", 3},
    {"SIGKILL", 9},
    {"SIGTERM", 15},
}};

// Gentlest first.
constexpr std::array<NamedSignal, 3> escalation = {{{"SIGHUP", 1}, {"SIGTERM", 15}, {"SIGKILL", 9}}};

// Upper bound for numeric signals in parseSignal; 0 is excluded separately by its lower bound of
// 1.
constexpr int highestSignal = 31;

// A process found gone counts as success, both for one signal and at any escalation step.
Json::Value notRunning(std::int32_t pid) {
    return {{"success", true}, {"pid", pid}, {"note", notRunningNote}};
}

// Falls back to "errno N" when the platform gives no message for the number.
std::string errorText(int errorNumber) {
    std::string text = std::generic_category().message(errorNumber);
    return text.empty() ? "errno " + std::to_string(errorNumber) : text;
}

// The answer to a signal that was not sent: the process is gone, or sending failed.
Json::Value unsent(std::int32_t pid, const SignalOutcome& outcome, std::string_view signalText) {
    // Only a notRunning outcome becomes success. Every other kind is kill_failed with the errno
    // text, for example EPERM gives "Operation not permitted".
    if (outcome.kind == SignalOutcome::Kind::notRunning) {
        return notRunning(pid);
    }
    return ToolError("kill_failed", ToolError::Flag::success)
        .with("pid", pid)
        .with("signal", signalText)
        .with("reason", errorText(outcome.errorNumber))
        .howToFix(killFailedAdvice)
        .object();
}

} // namespace

std::optional<int> AppTerminator::parseSignal(std::string_view text) {
    const std::string upper = Text::uppercased(text);
    for (const NamedSignal& named : namedSignals) {
        // substr(3) drops "SIG", so "SIGTERM" and "TERM" both fit. "sigterm" and "term" fit too,
        // because the text was uppercased.
        if (upper == named.name || upper == named.name.substr(3)) {
            return named.number;
        }
    }
    // Every negative number lies outside 1 to 31, so a minus sign settles it like any other misfit.
    const std::string_view digits = text.starts_with('+') ? text.substr(1) : text;
    // This rejects anything but digits before from_chars, which would otherwise stop quietly at
    // the first non-digit. " 9", "9x" and a lone "+" all fail here.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    int number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // The error test covers digit strings too long for int. "0" and "32" pass parsing and fail the
    // range test.
    if (error != std::errc() || end != digits.data() + digits.size() || number < 1 ||
        number > highestSignal) {
        return std::nullopt;
    }
    return number;
}

Json::Value AppTerminator::terminate(const std::optional<std::string>& identity,
                                     const std::optional<std::string>& signal) const {
    // A whitespace-only identity counts as missing.
    if (!identity || Text::trimmedWhitespaceAndNewlines(*identity).empty()) {
        return AppDriving::missingIdentity().object();
    }
    std::int32_t pid = 0;
    const auto number = AppResolver::numeralValue(*identity);
    // A numeral above the int32 maximum is not taken as a pid and goes to the resolver as text
    // instead. Pid 0 is refused rather than signalled.
    if (number && *number <= std::numeric_limits<std::int32_t>::max()) {
        if (*number == 0) {
            return ToolError("invalid_pid", ToolError::Flag::success).with("identity", *identity).object();
        }
        pid = static_cast<std::int32_t>(*number);
    } else {
        // Names, bundle ids and window titles are resolved against the current running apps. Both
        // ambiguity and no match end the call before anything is pinned.
        const AppResolver::Resolution resolution =
            AppResolver::resolve(*identity, true, RunningApps::current(services_), services_);
        if (const auto* several = std::get_if<AppResolver::Ambiguous>(&resolution)) {
            return AppDriving::ambiguous(*several, false).object();
        }
        const auto* one = std::get_if<AppResolver::AppMatch>(&resolution);
        if (one == nullptr) {
            return ToolError("no_match", ToolError::Flag::success).with("identity", *identity).object();
        }
        pid = one->pid;
    }

    Platform::ProcessControl* const control = services_.processControl.get();
    // Without process control the own-pid check is skipped, and the call ends below with ENOSYS.
    if (control && pid == control->ownPid()) {
        return ToolError("cannot_kill_self", ToolError::Flag::success)
            .with("pid", pid)
            .howToFix(std::string(restartAdvice) + std::string(AppIdentity::launchAgentLabel))
            .object();
    }
    // Nothing but pure work lies between deciding the pid and pinning its process.
    const std::unique_ptr<Platform::PinnedProcess> process = control ? control->pin(pid) : nullptr;

    std::optional<int> chosen;
    // The signal is parsed after pinning. An unknown signal returns with nothing sent, and the
    // pinned process is destroyed on return.
    if (signal && !signal->empty()) {
        chosen = parseSignal(*signal);
        if (!chosen) {
            return ToolError("unknown_signal", ToolError::Flag::success)
                .with("signal", *signal)
                .howToFix(unknownSignalAdvice)
                .object();
        }
    }
    if (!process) {
        // Without a pinned process nothing is sent. The report names the chosen signal's text, or
        // SIGHUP as the step an escalation would have started with.
        return unsent(pid, {SignalOutcome::Kind::failed, ENOSYS},
                      chosen ? std::string_view(*signal) : escalation.front().name);
    }
    // A process already gone gets nothing: the first send answers "not running" without sending.
    return chosen ? signalOnce(pid, *process, *chosen, *signal) : escalate(pid, *process);
}

Json::Value AppTerminator::signalOnce(std::int32_t pid, Platform::PinnedProcess& process, int signal,
                                      const std::string& signalText) const {
    // One send, then one wait of up to oneSignalWaitSeconds. Success means the process is gone at
    // the end, so a signal the process ignores reports success false with stillRunning true.
    const SignalOutcome outcome = process.send(signal);
    if (outcome.kind != SignalOutcome::Kind::sent) {
        return unsent(pid, outcome, signalText);
    }
    waitForExit(process, oneSignalWaitSeconds);
    const bool stillRunning = process.isRunning();
    return {{"success", !stillRunning}, {"pid", pid}, {"signal", signalText}, {"stillRunning", stillRunning}};
}

Json::Value AppTerminator::escalate(std::int32_t pid, Platform::PinnedProcess& process) const {
    // Each step waits up to escalationStepSeconds, so a process that ignores all three costs about
    // 6 s: 2 s after SIGHUP, SIGTERM and SIGKILL each. A failed send at any step stops the walk
    // with that step's name.
    for (const NamedSignal& step : escalation) {
        const SignalOutcome outcome = process.send(step.number);
        if (outcome.kind != SignalOutcome::Kind::sent) {
            return unsent(pid, outcome, step.name);
        }
        if (waitForExit(process, escalationStepSeconds)) {
            return {{"success", true}, {"pid", pid}, {"terminatedWith", step.name}};
        }
    }
    // Reached only when the wait after SIGKILL also ran out; this last test may still find the
    // process gone.
    const bool stillRunning = process.isRunning();
    return {{"success", !stillRunning}, {"pid", pid}, {"stillRunning", stillRunning}};
}

bool AppTerminator::waitForExit(const Platform::PinnedProcess& process, double seconds) const {
    Platform::Clock& clock = *services_.clock;
    // Uses the monotonic clock so wall-clock changes neither stretch nor cut the wait. The last
    // sleep can overshoot the deadline by up to pollSeconds.
    const double deadline = clock.monotonicNow() + seconds;
    while (process.isRunning()) {
        if (clock.monotonicNow() >= deadline) {
            return false;
        }
        clock.sleepFor(pollSeconds);
    }
    return true;
}

} // namespace kestrio
