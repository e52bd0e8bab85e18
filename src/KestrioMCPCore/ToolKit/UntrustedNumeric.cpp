/*
 * Converts an outside double to int64 without undefined conversions by checking finiteness,
 * truncating, and saturating anything out of range.
 */
#include "KestrioMCPCore/ToolKit/UntrustedNumeric.h"

#include <cmath>
#include <limits>

namespace kestrio::UntrustedNumeric {

std::optional<std::int64_t> toInt(double x) {
    if (!std::isfinite(x)) {
        return std::nullopt;
    }
    const double truncated = std::trunc(x);
    constexpr double lowest = -9223372036854775808.0; // -2^63, exact in a double
    // The upper test is strict because 2^63 itself does not fit; 1e19 fails it and saturates to
    // the int64 maximum.
    if (truncated >= lowest && truncated < -lowest) {
        return static_cast<std::int64_t>(truncated);
    }
    return x >= 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

} // namespace kestrio::UntrustedNumeric
