#pragma once

#include <cstdint>
#include <optional>

// Turns a floating value that came from outside (an argument, an accessibility attribute, a frame
// coordinate) into an integer without ever trapping.
namespace kestrio::UntrustedNumeric {

// Nothing for NaN and infinities; otherwise truncated toward zero and saturated at the int64 limits.
std::optional<std::int64_t> toInt(double x);

} // namespace kestrio::UntrustedNumeric
