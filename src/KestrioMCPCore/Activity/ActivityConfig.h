#pragma once

#include "KestrioMCPCore/Activity/OnDeferTimeout.h"
#include "Json/Json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrio {

// The activity settings: how long tools that disturb the user wait for the user to stop, and what
// happens when the user stays busy. Its JSON text is the one form in which the settings cross between
// processes and reach the disk. Built values are kept as given; only `clamped` and `decoded` limit them.
struct ActivityConfig {
    static constexpr std::int64_t minIdleCeiling = 3600;
    static constexpr std::int64_t deferBudgetCeiling = 600;
    // The default: deferral off, with a 60 s budget and reportBusy ready for when it is switched on.
    static const ActivityConfig disabled;

    std::int64_t minIdleSeconds = 0;
    std::int64_t deferBudgetSeconds = 60;
    OnDeferTimeout onDeferTimeout = OnDeferTimeout::reportBusy;
    bool deferFocusTools = false;

    bool operator==(const ActivityConfig&) const = default;

    // minIdleSeconds within 0...minIdleCeiling, deferBudgetSeconds within 0...deferBudgetCeiling.
    ActivityConfig clamped() const;
    bool deferralEnabled() const { return minIdleSeconds > 0; }

    // The four members, each with its own JSON type; written as held (no clamping).
    Json::Value encoded() const;
    // All four members are required with their types: integers (an integral float such as 5.0 counts,
    // 2.5 and "5" do not), one of the two raw texts, a boolean. Other members are ignored. No clamping,
    // so a settings store can tell a damaged file from a good one.
    static std::optional<ActivityConfig> decode(const Json::Value& value);

    // Compact JSON text; "{}" should writing ever fail.
    std::string jsonString() const;
    // Never fails: the decoded record clamped, or `disabled` for anything that does not decode.
    static ActivityConfig decoded(std::string_view json);
};

inline constexpr ActivityConfig ActivityConfig::disabled{0, 60, OnDeferTimeout::reportBusy, false};

} // namespace kestrio
