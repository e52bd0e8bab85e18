/*
 * Mirrors answered MCP request lines to one registered sink as compact JSON events. A mutex guards
 * the sink and a generation counter; deactivateIfCurrent compares that counter against a token, so
 * an old owner cannot remove a newer sink. emit truncates outside the lock, builds the event under
 * it, then hands it to a serial delivery queue whose backlog is capped by an atomic count.
 */
#include "HostKit/DebugMonitor.h"

#include "KestrioMCPCore/Version/BuildInfo.h"
#include "Text/Text.h"
#include "Json/Json.h"

namespace kestrio {

namespace {

// Sent in place of the event when JSON encoding fails, so the sink still receives one event for
// the call.
constexpr std::string_view encodeFailedEvent = R"({"error":"event_encode_failed"})";
constexpr std::string_view truncationOpening = "…[truncated ";
constexpr std::string_view truncationClosing = " more characters]";

Json::Value textOrNull(std::optional<std::string_view> text) {
    return text ? Json::Value(std::string(*text)) : Json::Value(nullptr);
}

} // namespace

DebugMonitor::DebugMonitor(std::shared_ptr<Platform::Clock> clock, std::size_t outgoingLimit)
    : clock_(std::move(clock)), outgoingLimit_(outgoingLimit) {}

bool DebugMonitor::isActive() const {
    std::lock_guard lock(mutex_);
    return sink_ != nullptr;
}

std::int64_t DebugMonitor::activate(std::shared_ptr<MCPDebugSink> sink) {
    std::lock_guard lock(mutex_);
    // Bumped even when the new sink is null, so every earlier token stops being current.
    ++generation_;
    sink_ = std::move(sink);
    active_ = sink_ != nullptr;
    return generation_;
}

void DebugMonitor::deactivate() {
    std::lock_guard lock(mutex_);
    sink_ = nullptr;
    active_ = false;
    ++generation_;
}

// Unlike deactivate, this leaves the generation unchanged; a later activate still returns a fresh
// token.
void DebugMonitor::deactivateIfCurrent(std::int64_t token) {
    std::lock_guard lock(mutex_);
    if (token == generation_) {
        sink_ = nullptr;
        active_ = false;
    }
}

void DebugMonitor::emit(std::string_view sessionId, std::optional<std::string_view> client,
                        std::string_view call, std::optional<std::string_view> response) {
    // This read takes no lock and may be stale; the check under the lock below decides.
    if (!active_) {
        return;
    }
    // Cutting long texts is the costly part: done before the lock.
    const std::string cutCall = truncated(call);
    const std::optional<std::string> cutResponse =
        response ? std::optional(truncated(*response)) : std::nullopt;
    std::shared_ptr<MCPDebugSink> sink;
    std::string event;
    {
        std::lock_guard lock(mutex_);
        // The sink may have been removed since the flag was read.
        if (sink_ == nullptr) {
            return;
        }
        // A clock reading that cannot be formatted gives an empty timestamp rather than dropping
        // the event.
        const std::string timestamp = BuildInfo::iso8601(clock_->wallNow()).value_or("");
        event = eventJSON(timestamp, sessionId, client, cutCall, cutResponse);
        sink = sink_;
    }
    send(std::move(sink), std::move(event));
}

void DebugMonitor::send(std::shared_ptr<MCPDebugSink> sink, std::string event) {
    // fetch_add returns the count before this event: with the default limit of 256, an event that
    // finds 256 still undelivered is dropped and the count is put back.
    if (outgoing_.fetch_add(1) >= outgoingLimit_) {
        outgoing_.fetch_sub(1); // the sink is that far behind: this event is dropped
        return;
    }
    delivery_.async([this, sink = std::move(sink), event = std::move(event)] {
        try {
            sink->debugEvent(event);
        } catch (...) {
            // A failing sink loses its event; nothing it does reaches a request.
        }
        // Decremented after delivery even when the sink threw, so a failing sink cannot use up the
        // limit.
        outgoing_.fetch_sub(1);
    });
}

std::string DebugMonitor::truncated(std::string_view text) {
    // No text has more characters than bytes.
    if (text.size() <= truncationLimit) {
        return std::string(text);
    }
    const std::string_view kept = Text::graphemePrefix(text, truncationLimit);
    // The text is over the limit in bytes but not in grapheme clusters, so it is kept whole.
    if (kept.size() == text.size()) {
        return std::string(text);
    }
    // A text of 40,000 characters keeps its first 32,768 and ends with "…[truncated 7232 more
    // characters]".
    const std::size_t leftOut = Text::graphemeCount(text) - truncationLimit;
    std::string cut(kept);
    cut += truncationOpening;
    cut += std::to_string(leftOut);
    cut += truncationClosing;
    return cut;
}

std::string DebugMonitor::eventJSON(std::string_view timestamp, std::string_view sessionId,
                                    std::optional<std::string_view> client, std::string_view call,
                                    std::optional<std::string_view> response) {
    const Json::Value event = {
        {"timestamp", std::string(timestamp)}, {"sessionId", std::string(sessionId)},
        {"client", textOrNull(client)},        {"call", std::string(call)},
        {"response", textOrNull(response)},
    };
    return Json::compact(event).value_or(std::string(encodeFailedEvent));
}

} // namespace kestrio
