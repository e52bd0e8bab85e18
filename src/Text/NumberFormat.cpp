#include "Text/Text.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace kestrio::Text {

std::string formatG(double value) {
    // A NaN with its sign bit set would print as "-nan"; the texts promise "nan".
    if (std::isnan(value)) {
        return "nan";
    }
    // to_chars in general form with precision 6 is "%g" in the C locale, whatever the process locale.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}

std::string formatShortest(double value) {
    char buffer[32];
    constexpr double wholeLimit = 9007199254740992.0; // 2^53
    const auto result = std::trunc(value) == value && std::fabs(value) < wholeLimit
                            ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::int64_t>(value))
                            : std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace kestrio::Text
