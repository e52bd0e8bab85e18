#pragma once

#include <cstdint>
#include <optional>
#include <utility>

// The time budget of every wait a tool computes. One relayed request has 60 s less a 10 s margin, so a
// wait is kept between 0.1 s and 50 s; inside a batch a per-thread scope ceiling lowers it further to
// what is left of the batch, without any parameter passing through the tools.
namespace kestrio::ToolTimeout {

inline constexpr double relayBudgetSeconds = 60;
inline constexpr double safetyMarginSeconds = 10;
inline constexpr double minSeconds = 0.1;
inline constexpr double maxSeconds = relayBudgetSeconds - safetyMarginSeconds;

// The seconds to wait: the request (or the default), at least minSeconds, at most the cap and the scope
// ceiling, both lowered by the seconds the tool keeps back for its own remaining work.
double seconds(std::optional<double> requested, double defaultSeconds, double reserveSeconds = 0);

// The milliseconds to wait, between 100 and 50000, capped by the scope ceiling (no reserve here).
std::int64_t ms(std::optional<std::int64_t> requested, std::int64_t defaultMs);

// Sets this thread's scope ceiling for the guard's lifetime and puts the previous one back afterwards,
// so nothing outlives the scope on a thread that later serves another request.
class ScopeCeiling {
public:
    explicit ScopeCeiling(double seconds);
    ~ScopeCeiling();
    ScopeCeiling(const ScopeCeiling&) = delete;
    ScopeCeiling& operator=(const ScopeCeiling&) = delete;

private:
    std::optional<double> previous_;
};

// Runs the body with the scope ceiling at `seconds`: it replaces any outer ceiling, lower or higher.
template <typename Body> decltype(auto) withScopeCeiling(double seconds, Body&& body) {
    const ScopeCeiling scope(seconds);
    return std::forward<Body>(body)();
}

} // namespace kestrio::ToolTimeout
