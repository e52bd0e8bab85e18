#include "Text/Text.h"

#include <charconv>
#include <cmath>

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

} // namespace kestrio::Text
