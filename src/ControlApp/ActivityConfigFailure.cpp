/*
 * Builds the retry sentence by wrapping the host's failure text in a prefix and suffix chosen by
 * the failure's kind.
 */
#include "ControlApp/ActivityConfigFailure.h"

namespace kestrio {

namespace {

constexpr std::string_view loadFailedPrefix = "Couldn't load settings from the host (";
constexpr std::string_view loadFailedSuffix = ").";
constexpr std::string_view saveFailedPrefix = "Settings NOT saved — the host didn't get the change (";
constexpr std::string_view saveFailedSuffix = ").";

} // namespace

std::string ActivityConfigFailure::message() const {
    // Every kind except saveFailed gets the load wording; for example, the text "timeout" becomes
    // "Couldn't load settings from the host (timeout).".
    if (kind == Kind::saveFailed) {
        return std::string(saveFailedPrefix) + text + std::string(saveFailedSuffix);
    }
    return std::string(loadFailedPrefix) + text + std::string(loadFailedSuffix);
}

} // namespace kestrio
