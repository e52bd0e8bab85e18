/*
 * Builds the hint that tells the agent which elements did not answer for their children.
 */
#include "KestrioMCPCore/Snapshot/ElementDiff.h"

#include <algorithm>
#include <string_view>

namespace kestrio {

namespace {

constexpr std::string_view unreadHintStart = "no answer for the children of ";
constexpr std::string_view unreadHintAnd = " and ";
constexpr std::string_view unreadHintMore = " more";
constexpr std::string_view unreadHintEnd =
    ": removals and changes there are suppressed — retry once they answer";

} // namespace

std::optional<std::string> ElementDiff::unreadHint() const {
    if (unreadBelow.empty()) {
        return std::nullopt;
    }
    std::string hint(unreadHintStart);
    // With namedUnreadMost at 10 and 13 unread references, the first 10 are named,
    // comma-separated, and then " and 3 more" follows.
    const std::size_t named = std::min(unreadBelow.size(), namedUnreadMost);
    for (std::size_t index = 0; index < named; ++index) {
        hint.append(index == 0 ? "" : ", ").append(unreadBelow[index]);
    }
    if (named < unreadBelow.size()) {
        hint.append(unreadHintAnd).append(std::to_string(unreadBelow.size() - named)).append(unreadHintMore);
    }
    // The closing clause is appended whether or not a count was.
    return hint.append(unreadHintEnd);
}

} // namespace kestrio
