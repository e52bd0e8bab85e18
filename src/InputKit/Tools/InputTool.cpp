#include "InputKit/Tools/InputTool.h"

#include "KestrioMCPCore/ToolKit/JSONText.h"
#include "KestrioMCPCore/ToolKit/ToolArguments.h"
#include "KestrioMCPCore/ToolKit/ToolDescriptor.h"
#include "KestrioMCPCore/ToolKit/UntrustedNumeric.h"

#include <cmath>
#include <limits>

namespace kestrio {

namespace {

constexpr const char* observeDescription =
    "settle = after posting, wait for `pid`'s UI to quiesce and return the diff (\u00a76). "
    "Synthetic input lands a beat after posting, so prefer this over an immediate re-read.";
constexpr const char* pidDescription = "App to observe when observe=settle (its UI tree is diffed).";
constexpr const char* settleValue = "settle";

constexpr std::string_view postEventAccessDenied =
    R"({"error":"post_event_access_denied","howToFix":"Grant Accessibility to the host in System Settings )"
    "\u2023 Privacy & Security \u2023 Accessibility (synthetic input rides this grant).\","
    R"("deepLink":"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"})";
constexpr std::string_view settleUnavailable =
    R"({"ok":false,"error":"settle_unavailable","howToFix":"This host was built without a settle engine. )"
    R"(Retry with observe:\"none\" (or omit observe)."})";
constexpr std::string_view settleRequiresPid = R"({"ok":false,"error":"observe_settle_requires_pid"})";
constexpr std::string_view invalidPid = R"({"ok":false,"error":"invalid_pid"})";
constexpr std::string_view eventCreationFailed =
    R"({"ok":false,"error":"event_creation_failed","howToFix":"CGEvent creation returned nil; the event was )"
    R"(not posted. Retry; if it persists, the host may be resource-starved."})";

Json::Value diffJSON(const ElementDiff& diff) {
    Json::Value changed = Json::Value::array();
    for (const ChangedField& field : diff.changed) {
        changed.push_back({{"ref", field.ref}, {"was", field.was}, {"now", field.now}});
    }
    return {{"added", diff.added}, {"removed", diff.removed}, {"changed", std::move(changed)}};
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

std::optional<std::int64_t> InputTool::wholeNumber(const Json::Value& arguments, std::string_view name) {
    const auto value = ToolArguments::strictNumber(arguments, name);
    if (!value) {
        return std::nullopt;
    }
    if (value->is_number_unsigned()) {
        constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        return static_cast<std::int64_t>(std::min(value->get<std::uint64_t>(), largest));
    }
    if (value->is_number_integer()) {
        return value->get<std::int64_t>();
    }
    const double x = value->get<double>();
    return std::trunc(x) == x ? UntrustedNumeric::toInt(x) : std::nullopt;
}

std::int64_t InputTool::truncated(double value) {
    return UntrustedNumeric::toInt(value).value_or(0);
}

std::string InputTool::call(const Json::Value& arguments) const {
    if (!shared_.canPostEvents || !shared_.canPostEvents()) {
        return std::string(postEventAccessDenied);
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
        return post() ? JSONText::from(okWith(gesture.echo)) : std::string(eventCreationFailed);
    }
    if (!shared_.settle) {
        return std::string(settleUnavailable);
    }
    const std::optional<std::int64_t> pid = wholeNumber(arguments, "pid");
    if (!pid) {
        return std::string(settleRequiresPid);
    }
    if (*pid < 1 || *pid > std::numeric_limits<std::int32_t>::max()) {
        return std::string(invalidPid);
    }
    std::optional<bool> posted;
    const SettleReport report = shared_.settle(static_cast<std::int32_t>(*pid), [&] { posted = post(); });
    // A hook that never ran the gesture still reports what it saw.
    if (posted == false) {
        return std::string(eventCreationFailed);
    }
    Json::Value answer = okWith(gesture.echo);
    answer["quiesced"] = report.quiesced;
    answer["settledAfterMs"] = report.settledAfterMs;
    answer["diff"] = diffJSON(report.diff);
    if (report.diffPartial) {
        answer["diffPartial"] = true;
    }
    return JSONText::from(answer);
}

} // namespace kestrio
