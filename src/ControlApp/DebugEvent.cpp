/*
 * Turns the host's JSON event text into DebugEvent values and keeps them in a bounded list, oldest
 * first, from which the window's newest-first view is cut.
 */
#include "ControlApp/DebugEvent.h"

#include "Json/Json.h"

#include <algorithm>

namespace kestrio {

namespace {

std::optional<std::string> stringMember(const Json::Value& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

} // namespace

std::optional<DebugEvent> DebugEvent::parsed(std::string_view text, std::uint64_t id) {
    const std::optional<Json::Value> value = Json::parseContainer(text);
    if (!value || !value->is_object()) {
        return std::nullopt;
    }
    // A missing or non-string timestamp or call becomes empty text, while the other three members
    // stay absent.
    return DebugEvent{id,
                      stringMember(*value, "timestamp").value_or(""),
                      stringMember(*value, "sessionId"),
                      stringMember(*value, "client"),
                      stringMember(*value, "call").value_or(""),
                      stringMember(*value, "response")};
}

void DebugEventList::append(DebugEvent event) {
    events_.push_back(std::move(event));
    // Past capacity, only the oldest events are erased, so exactly `capacity` remain; with 501
    // events, the first one goes.
    if (events_.size() > capacity) {
        events_.erase(events_.begin(), events_.end() - static_cast<std::ptrdiff_t>(capacity));
    }
}

std::vector<DebugEvent> DebugEventList::visible(bool showAll) const {
    const std::size_t count = showAll ? events_.size() : std::min(events_.size(), defaultVisible);
    // Reverse iterators give newest first; with 3 events and showAll false, count is min(3, 10) =
    // 3, so all three are listed.
    return {events_.rbegin(), events_.rbegin() + static_cast<std::ptrdiff_t>(count)};
}

} // namespace kestrio
