/*
 * Computes bounded wait times from a request or a default, a fixed range and an optional
 * per-thread ceiling. seconds and ms both read that ceiling, so it takes effect only while a
 * ScopeCeiling is alive on the calling thread.
 */
#include "KestrioMCPCore/ToolKit/ToolTimeout.h"

#include <algorithm>
#include <cmath>

namespace kestrio::ToolTimeout {

namespace {

// Declared thread_local so that batches running on different threads never see each other's
// ceilings; empty means no scope is active.
thread_local std::optional<double> scopeCeilingSeconds;

// A ceiling that holds no number (NaN) counts as none.
std::optional<double> scopeCeiling() {
    if (scopeCeilingSeconds && std::isnan(*scopeCeilingSeconds)) {
        return std::nullopt;
    }
    return scopeCeilingSeconds;
}

// NaN counts as too small, so every answer stays a number within the bounds.
double atLeastMinimum(double x) {
    return x >= minSeconds ? x : minSeconds;
}

} // namespace

double seconds(std::optional<double> requested, double defaultSeconds, double reserveSeconds) {
    // For example, with a reserve of 5 the cap is 45; a scope of 3 gives max(0.1, 3-5) = 0.1. A
    // request of 10 then answers min(0.1, 10) = 0.1 s.
    const double cap = atLeastMinimum(maxSeconds - reserveSeconds);
    double ceiling = cap;
    if (const auto scope = scopeCeiling()) {
        ceiling = std::min(cap, atLeastMinimum(*scope - reserveSeconds));
    }
    const double wanted = atLeastMinimum(requested.value_or(defaultSeconds));
    return std::min(ceiling, wanted);
}

std::int64_t ms(std::optional<std::int64_t> requested, std::int64_t defaultMs) {
    double ceiling = maxSeconds;
    if (const auto scope = scopeCeiling()) {
        // Unlike seconds, the scope ceiling is clamped into range with no reserve taken off; a
        // scope of 0.05 s still allows 100 ms.
        ceiling = std::clamp(*scope, minSeconds, maxSeconds);
    }
    const double wanted = atLeastMinimum(static_cast<double>(requested.value_or(defaultMs)) / 1000.0);
    return static_cast<std::int64_t>(std::trunc(std::min(ceiling, wanted) * 1000.0));
}

// The outer value is saved before it is overwritten, so nested guards restore their ceilings in
// reverse order.
ScopeCeiling::ScopeCeiling(double seconds) : previous_(scopeCeilingSeconds) {
    scopeCeilingSeconds = seconds;
}

ScopeCeiling::~ScopeCeiling() {
    scopeCeilingSeconds = previous_;
}

} // namespace kestrio::ToolTimeout
