#include "HostKit/DeferringTool.h"

#include "HostKit/ActivityConfigStore.h"
#include "KestrioMCPCore/ToolKit/JSONText.h"
#include "KestrioMCPCore/ToolKit/ToolArguments.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"
#include "KestrioMCPCore/ToolKit/UntrustedNumeric.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kestrio {

namespace {

constexpr const char* timeoutKey = "timeout";
constexpr const char* userBusyHowToFix =
    "The user has been active more recently than the configured minimum idle. "
    "Try again later, or check_user_activity to see how idle they are.";
constexpr const char* inputBusyHowToFix = "Another MCP connection is currently driving the mouse/keyboard. "
                                          "Retry shortly, or check_user_activity first.";

std::int64_t milliseconds(double seconds) {
    return UntrustedNumeric::toInt(seconds * 1000).value_or(0);
}

// The same for a time waited, a difference of two monotonic readings. The clocks count whole
// nanoseconds, and a difference that is exactly 0.3 s is held as 0.29999999999999716: rounded back to
// its nanoseconds first, it truncates to 300 ms, not 299.
std::int64_t waitedMilliseconds(double seconds) {
    return UntrustedNumeric::toInt(std::round(seconds * 1e9) / 1e6).value_or(0);
}

// Holds the gate from a successful tryAcquire until the call returns, whichever way it returns.
class GateHold {
public:
    explicit GateHold(GlobalInputGate& gate) : gate_(gate) {}
    ~GateHold() { gate_.release(); }
    GateHold(const GateHold&) = delete;
    GateHold& operator=(const GateHold&) = delete;

private:
    GlobalInputGate& gate_;
};

// The inner result with the "deferred" note when the wait, a busy run or a skipped restore happened
// and the result is a JSON object; otherwise byte for byte what the inner tool answered.
std::string annotated(std::string result, std::int64_t waitedMs, bool executedWhileBusy,
                      bool restoreSkipped) {
    if (!executedWhileBusy && !restoreSkipped && waitedMs <= 0) {
        return result;
    }
    std::optional<Json::Value> object = JSONText::object(result);
    if (!object || !object->is_object()) {
        return result;
    }
    Json::Value deferred = {{"waitedMs", waitedMs}, {"executedWhileBusy", executedWhileBusy}};
    if (restoreSkipped) {
        deferred["restoreSkipped"] = "user_active";
    }
    (*object)["deferred"] = std::move(deferred);
    return JSONText::from(*object);
}

} // namespace

DeferringTool::Hooks DeferringTool::defaultHooks(const Services& services, double pollInterval) {
    Hooks hooks;
    hooks.idle = [monitor = services.monitor] { return monitor->userIdleSeconds(); };
    hooks.config = [settings = services.settings] { return settings->current(); };
    // Nothing saved is nothing restored: a platform without a pointer or app activation skips them.
    hooks.saveMouse = [pointer = services.pointer] { return pointer ? pointer->location() : std::nullopt; };
    hooks.restoreMouse = [pointer = services.pointer](Platform::Point point) { pointer->warp(point); };
    hooks.saveApp = [activation = services.activation] {
        return activation ? activation->frontmostApplication() : std::nullopt;
    };
    hooks.restoreApp = [activation = services.activation](const Platform::RunningApplication& app) {
        activation->activate(app);
    };
    hooks.pollInterval = pollInterval;
    hooks.gate = services.gate;
    hooks.clock = services.clock;
    hooks.timers = services.timers;
    return hooks;
}

DeferringTool::DeferringTool(ToolPtr inner, InterruptionProfile profile, Hooks hooks)
    : inner_(std::move(inner)), profile_(profile), hooks_(std::move(hooks)) {}

std::string DeferringTool::name() const {
    return inner_->name();
}

Json::Value DeferringTool::descriptor() const {
    return inner_->descriptor();
}

std::string DeferringTool::call(const Json::Value& arguments) const {
    Platform::Clock& clock = *hooks_.clock;
    // Read once: a change of the settings during the wait does not affect this call.
    const ActivityConfig config = hooks_.config();
    const bool idleWaitOn =
        config.minIdleSeconds > 0 && (profile_.mode == DeferMode::always || config.deferFocusTools);

    const double start = clock.monotonicNow();
    const std::optional<double> timeout = ToolArguments::doubleValue(arguments, timeoutKey);
    const double budgetEnd = start + static_cast<double>(config.deferBudgetSeconds);
    const std::optional<double> timeoutEnd = timeout ? std::optional(start + *timeout) : std::nullopt;
    // The gate is waited for at most this long after the start or after the user was last seen busy.
    double gateEnd = start + gateWindowSeconds;
    bool goAhead = false;
    bool executedWhileBusy = false;
    bool waited = false;

    while (true) {
        const bool userBusy =
            idleWaitOn && !goAhead && hooks_.idle() < static_cast<double>(config.minIdleSeconds);
        if (!userBusy && hooks_.gate->tryAcquire()) {
            break;
        }
        const double now = clock.monotonicNow();
        if (timeoutEnd && now >= *timeoutEnd) {
            return userBusy ? userBusyResult(config, now - start) : inputBusyResult(now - start);
        }
        if (userBusy) {
            gateEnd = now + gateWindowSeconds;
            if (now >= budgetEnd) {
                if (config.onDeferTimeout == OnDeferTimeout::reportBusy) {
                    return userBusyResult(config, now - start);
                }
                goAhead = true;
                executedWhileBusy = true;
                continue;
            }
        } else if (now >= gateEnd) {
            return inputBusyResult(now - start);
        }
        clock.sleepFor(hooks_.pollInterval);
        waited = true;
    }

    const GateHold hold(*hooks_.gate);
    if (timeoutEnd && clock.monotonicNow() >= *timeoutEnd) {
        return inputBusyResult(clock.monotonicNow() - start);
    }
    const std::int64_t waitedMs = waited ? waitedMilliseconds(clock.monotonicNow() - start) : 0;
    const std::optional<Platform::Point> savedMouse =
        profile_.restoresMouse ? hooks_.saveMouse() : std::optional<Platform::Point>();
    const std::optional<Platform::RunningApplication> savedApp =
        profile_.restoresFocus ? hooks_.saveApp() : std::optional<Platform::RunningApplication>();
    const bool saved = savedMouse || savedApp;

    Json::Value forwarded = arguments;
    if (timeout) {
        // The inner tool gets the time that remains, never less than half a second.
        forwarded[timeoutKey] = std::max(*timeout - (clock.monotonicNow() - start), minimumForwardedTimeout);
    }

    const double callStart = clock.monotonicNow();
    std::string result;
    {
        // Reading the monitor during the call records the user's input as it happens; the tool's own
        // synthetic events would otherwise hide it from the reading after the call.
        const std::unique_ptr<Platform::PeriodicTimer> sampler =
            saved ? hooks_.timers->startPeriodic(samplerIntervalSeconds, [this] { hooks_.idle(); }) : nullptr;
        result = inner_->call(forwarded);
    }

    bool restoreSkipped = false;
    if (saved) {
        const double idleAfter = hooks_.idle();
        const double duration = clock.monotonicNow() - callStart;
        restoreSkipped = duration + restoreSlackSeconds > idleAfter;
        if (!restoreSkipped && savedMouse) {
            hooks_.restoreMouse(*savedMouse);
        }
        if (!restoreSkipped && savedApp) {
            hooks_.restoreApp(*savedApp);
        }
    }
    return annotated(std::move(result), waitedMs, executedWhileBusy, restoreSkipped);
}

std::string DeferringTool::userBusyResult(const ActivityConfig& config, double waitedSeconds) const {
    return ToolError("user_busy", ToolError::Flag::success)
        .with("idleMs", milliseconds(hooks_.idle()))
        .with("requiredMs", config.minIdleSeconds * 1000)
        .with("waitedMs", waitedMilliseconds(waitedSeconds))
        .howToFix(userBusyHowToFix)
        .text();
}

std::string DeferringTool::inputBusyResult(double waitedSeconds) const {
    return ToolError("input_busy", ToolError::Flag::success)
        .with("waitedMs", waitedMilliseconds(waitedSeconds))
        .howToFix(inputBusyHowToFix)
        .text();
}

} // namespace kestrio
