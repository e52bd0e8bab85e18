/*
 * Turns the activity settings into JSON and back, and limits their ranges. decode is strict and
 * rejects any missing or mistyped member without clamping. decoded wraps it: text parse, then
 * decode, then clamp, with the disabled default for anything that fails.
 */
#include "KestrioMCPCore/Activity/ActivityConfig.h"

#include "KestrioMCPCore/ToolKit/JSONText.h"
#include "KestrioMCPCore/ToolKit/ToolArguments.h"

#include <algorithm>

namespace kestrio {

namespace {

// Shared by encoded() and decode(), so text written here always decodes back to the same record.
constexpr const char* minIdleKey = "minIdleSeconds";
constexpr const char* deferBudgetKey = "deferBudgetSeconds";
constexpr const char* onDeferTimeoutKey = "onDeferTimeout";
constexpr const char* deferFocusToolsKey = "deferFocusTools";

} // namespace

ActivityConfig ActivityConfig::clamped() const {
    ActivityConfig copy = *this;
    // Negative values become 0; for example minIdleSeconds 5000 becomes 3600 and
    // deferBudgetSeconds -5 becomes 0.
    copy.minIdleSeconds = std::clamp<std::int64_t>(minIdleSeconds, 0, minIdleCeiling);
    copy.deferBudgetSeconds = std::clamp<std::int64_t>(deferBudgetSeconds, 0, deferBudgetCeiling);
    return copy;
}

Json::Value ActivityConfig::encoded() const {
    return {
        {minIdleKey, minIdleSeconds},
        {deferBudgetKey, deferBudgetSeconds},
        {onDeferTimeoutKey, rawValue(onDeferTimeout)},
        {deferFocusToolsKey, deferFocusTools},
    };
}

std::optional<ActivityConfig> ActivityConfig::decode(const Json::Value& value) {
    const Json::Value* minIdle = ToolArguments::member(value, minIdleKey);
    const Json::Value* deferBudget = ToolArguments::member(value, deferBudgetKey);
    const auto onTimeoutText = ToolArguments::string(value, onDeferTimeoutKey);
    const ToolArguments::BoolArgument focusTools = ToolArguments::strictBool(value, deferFocusToolsKey);
    // A flag that is missing or not a strict boolean rejects the whole record rather than
    // defaulting.
    if (minIdle == nullptr || deferBudget == nullptr || !onTimeoutText ||
        focusTools.kind != ToolArguments::BoolArgument::Kind::value) {
        return std::nullopt;
    }
    const auto minIdleSeconds = ToolArguments::exactInteger(*minIdle);
    const auto deferBudgetSeconds = ToolArguments::exactInteger(*deferBudget);
    const auto onTimeout = onDeferTimeoutFromRaw(*onTimeoutText);
    if (!minIdleSeconds || !deferBudgetSeconds || !onTimeout) {
        return std::nullopt;
    }
    // Aggregate order follows the member declarations: minIdle, budget, timeout, focus.
    return ActivityConfig{*minIdleSeconds, *deferBudgetSeconds, *onTimeout, focusTools.value};
}

std::string ActivityConfig::jsonString() const {
    // Reading "{}" back gives `disabled`, since every member is missing.
    return Json::compact(encoded()).value_or("{}");
}

ActivityConfig ActivityConfig::decoded(std::string_view json) {
    const std::optional<Json::Value> value = JSONText::objectFromText(json);
    if (!value) {
        return disabled;
    }
    // For example minIdleSeconds 9000 with deferBudgetSeconds 900 decodes, then clamps to 3600 and
    // 600.
    return decode(*value).value_or(disabled).clamped();
}

} // namespace kestrio
