#include "InputKit/Tools/InputTool.h"

#include "KestrioMCPCore/Snapshot/ElementDiffJSON.h"
#include "KestrioMCPCore/ToolKit/JSONText.h"
#include "KestrioMCPCore/ToolKit/ToolArguments.h"
#include "KestrioMCPCore/ToolKit/ToolDescriptor.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"
#include "KestrioMCPCore/ToolKit/UntrustedNumeric.h"

#include <limits>

namespace kestrio {

namespace {

constexpr const char* observeDescription =
    "settle = after posting, wait for `pid`'s UI to quiesce and return the diff (\u00a76). "
    "Synthetic input lands a beat after posting, so prefer this over an immediate re-read.";
constexpr const char* pidDescription = "App to observe when observe=settle (its UI tree is diffed).";
constexpr const char* settleValue = "settle";

// The fixed answers keep their members in the order written here.
std::string postEventAccessDenied() {
    return ToolError("post_event_access_denied", ToolError::Flag::none)
        .howToFix("Grant Accessibility to the host in System Settings \u2023 Privacy & Security \u2023 "
                  "Accessibility (synthetic input rides this grant).")
        .with("deepLink", "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility")
        .compactText();
}

std::string settleUnavailable() {
    return ToolError("settle_unavailable")
        .howToFix(
            "This host was built without a settle engine. Retry with observe:\"none\" (or omit observe).")
        .compactText();
}

std::string eventCreationFailed() {
    return ToolError("event_creation_failed")
        .howToFix("CGEvent creation returned nil; the event was not posted. Retry; if it persists, the host "
                  "may be resource-starved.")
        .compactText();
}

// "ok": true with the echo's keys.
Json::Value okWith(const Json::Value& echo) {
    Json::Value answer = echo;
    answer["ok"] = true;
    return answer;
}

} // namespace

Json::Value InputTool::descriptorOf(std::string_view name, std::string_view description, ToolSchema schema) {
    using Parameter = ToolSchema::Parameter;
    schema.optional("observe", Parameter::string(observeDescription).oneOf({"none", "settle"}))
        .optional("pid", Parameter::integer(pidDescription));
    return ToolDescriptor::of(name, description, schema);
}

std::optional<double> InputTool::number(const Json::Value& arguments, std::string_view name) {
    const auto value = ToolArguments::strictNumber(arguments, name);
    return value ? std::optional(value->get<double>()) : std::nullopt;
}

std::int64_t InputTool::truncated(double value) {
    return UntrustedNumeric::toInt(value).value_or(0);
}

std::string InputTool::call(const Json::Value& arguments) const {
    if (!shared_.canPostEvents || !shared_.canPostEvents()) {
        return postEventAccessDenied();
    }
    Reading reading = read(arguments);
    if (const std::string* refusal = std::get_if<std::string>(&reading)) {
        return *refusal;
    }
    return postedResult(arguments, std::get<Gesture>(reading));
}

std::string InputTool::postedResult(const Json::Value& arguments, const Gesture& gesture) const {
    const auto post = [&] { return shared_.input && gesture.post(*shared_.input); };
    if (ToolArguments::string(arguments, "observe") != settleValue) {
        return post() ? JSONText::from(okWith(gesture.echo)) : eventCreationFailed();
    }
    if (!shared_.settle) {
        return settleUnavailable();
    }
    const std::optional<std::int64_t> pid = ToolArguments::saturatedInteger(arguments, "pid");
    if (!pid) {
        return ToolError("observe_settle_requires_pid").compactText();
    }
    if (*pid < 1 || *pid > std::numeric_limits<std::int32_t>::max()) {
        return ToolError("invalid_pid").compactText();
    }
    std::optional<bool> posted;
    const SettleReport report = shared_.settle(static_cast<std::int32_t>(*pid), [&] { posted = post(); });
    // A hook that never ran the gesture still reports what it saw.
    if (posted == false) {
        return eventCreationFailed();
    }
    Json::Value answer = okWith(gesture.echo);
    answer["quiesced"] = report.quiesced;
    answer["settledAfterMs"] = report.settledAfterMs;
    answer["diff"] = ElementDiffJSON::from(report.diff);
    if (report.diffPartial) {
        answer["diffPartial"] = true;
    }
    return JSONText::from(answer);
}

} // namespace kestrio
