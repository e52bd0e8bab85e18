#pragma once

#include "Platform/EventType.h"
#include "Platform/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kestrio::Platform {

// The states an event source can draw its modifier and button state from.
enum class EventSourceStateID : std::int32_t {
    privateState = -1,
    combinedSessionState = 0,
    hidSystemState = 1, // the state of the hardware itself, as if the event came from a device
};

// Where in the system's event stream a posted event enters.
enum class EventTapLocation {
    hidEventTap = 0, // where events from devices enter: everything downstream sees the event
    sessionEventTap = 1,
    annotatedSessionEventTap = 2,
};

enum class MouseButton : std::uint32_t {
    left = 0,
    right = 1,
    center = 2,
};

enum class ScrollEventUnit {
    pixel = 0,
    line = 1,
};

// Modifier bits of an event's flags.
namespace EventFlagMask {
inline constexpr std::uint64_t shift = 0x20000;
inline constexpr std::uint64_t control = 0x40000;
inline constexpr std::uint64_t alternate = 0x80000;
inline constexpr std::uint64_t command = 0x100000;
inline constexpr std::uint64_t secondaryFn = 0x800000;
} // namespace EventFlagMask

// An event source: events made from it carry its state and count as input of that state.
struct EventSource {
    EventSourceStateID state = EventSourceStateID::hidSystemState;
    bool operator==(const EventSource&) const = default;
};

// One event as made by the poster. A plain value: the caller fills in the fields that the creation
// calls leave at their defaults (click state, flags, the Unicode payload) before posting it.
struct InputEvent {
    int type = 0; // an EventType number
    // The state of the source the event was made from; none when it was made without a source.
    std::optional<EventSourceStateID> sourceState;

    // Mouse events (down, up, moved, dragged).
    Point location;
    MouseButton button = MouseButton::left;
    // Which click of a multi-click this is: 1 for a single click, 2 for the second of a double click…
    std::int64_t clickState = 0;

    // Scroll-wheel events: wheel 1 is vertical, wheel 2 horizontal; only `wheelCount` wheels are used.
    ScrollEventUnit scrollUnit = ScrollEventUnit::line;
    std::uint32_t wheelCount = 0;
    std::int32_t wheel1 = 0;
    std::int32_t wheel2 = 0;
    std::int32_t wheel3 = 0;

    // Keyboard events (key down and key up).
    std::uint16_t keyCode = 0;
    // Modifier bits (EventFlagMask) of any event.
    std::uint64_t flags = 0;
    // The characters a keyboard event types, in UTF-16 code units; when set, they stand in for what the
    // key code would type.
    std::u16string unicodeString;

    bool operator==(const InputEvent&) const = default;
};

// The session's synthetic input: making mouse, scroll and keyboard events and handing them to the
// window server. Shaped like the raw system calls; which events make up a gesture, and in what order
// they go out, is decided by the callers (SyntheticInput).
//
// Any creation may fail (the system declines to make the event), which answers nothing. Posting has
// no answer: an event handed over is delivered, or dropped, without notice. Every call is synchronous
// and may come from any thread.
class EventPoster {
public:
    virtual ~EventPoster() = default;

    // Whether this process may post events; asks nobody and shows nothing.
    virtual bool preflightPostEventAccess() = 0;

    // Nothing when no source could be made; events are then made without one.
    virtual std::optional<EventSource> createEventSource(EventSourceStateID state) = 0;

    // A mouse event of `mouseType` (down, up, moved or dragged) at a point of the global display space.
    virtual std::optional<InputEvent> createMouseEvent(const std::optional<EventSource>& source,
                                                       int mouseType, Point location, MouseButton button) = 0;
    // A scroll-wheel event moving the first `wheelCount` wheels (1 to 3) by their deltas.
    virtual std::optional<InputEvent> createScrollWheelEvent(const std::optional<EventSource>& source,
                                                             ScrollEventUnit units, std::uint32_t wheelCount,
                                                             std::int32_t wheel1, std::int32_t wheel2,
                                                             std::int32_t wheel3) = 0;
    // A key-down (or key-up) event for a virtual key code, without flags or Unicode payload.
    virtual std::optional<InputEvent> createKeyboardEvent(const std::optional<EventSource>& source,
                                                          std::uint16_t virtualKey, bool keyDown) = 0;

    virtual void post(EventTapLocation tap, const InputEvent& event) = 0;
};

} // namespace kestrio::Platform
