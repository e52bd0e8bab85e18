/*
 * Composes the advice for an ambiguous identity, counting matches only when the list was cut
 * short.
 */
#include "AXKit/ToolKit/AmbiguityAdvice.h"

#include <string_view>

namespace kestrio {

namespace {

constexpr std::string_view adviceBase =
    "Re-call with a pid (unambiguous), or a longer identity that matches only one.";

} // namespace

std::string ambiguityAdvice(std::size_t shown, std::size_t total) {
    // For example, 3 of 7 puts "7 apps matched; 3 are listed. " before the advice, while 3 of 3
    // gives the advice alone.
    if (shown >= total) {
        return std::string(adviceBase);
    }
    return std::to_string(total) + " apps matched; " + std::to_string(shown) + " are listed. " +
           std::string(adviceBase);
}

} // namespace kestrio
