#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrio {

// One MCP call the host reported to the monitor.
struct DebugEvent {
    // Unique among the events of one model; given when the event is received.
    std::uint64_t id = 0;
    std::string timestamp; // empty when the event had none
    std::optional<std::string> sessionId;
    std::optional<std::string> client;
    std::string call; // empty when the event had none
    std::optional<std::string> response;

    bool operator==(const DebugEvent&) const = default;

    // The event in `text`, a JSON object whose members count only when they are strings; nothing when
    // the text is not a JSON object.
    static std::optional<DebugEvent> parsed(std::string_view text, std::uint64_t id);
};

// The received events, oldest first, newest `capacity` kept, and the part the window lists.
class DebugEventList {
public:
    static constexpr std::size_t capacity = 500;
    static constexpr std::size_t defaultVisible = 10;

    void append(DebugEvent event);
    const std::vector<DebugEvent>& events() const { return events_; }
    // All kept events, or the newest `defaultVisible`, newest first.
    std::vector<DebugEvent> visible(bool showAll) const;

private:
    std::vector<DebugEvent> events_;
};

} // namespace kestrio
