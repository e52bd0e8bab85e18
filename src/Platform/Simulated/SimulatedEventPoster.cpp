/*
 * Builds input events for a simulated desktop and hands each posted one to a fresh
 * SimulatedEventDelivery marked synthetic. Creating an event only fills fields of an InputEvent,
 * copying the source's state when a source is given, so creation never returns nullopt. Whether
 * posting is allowed is the desktop's accessibility trust check, asked with false.
 */
#include "Platform/Simulated/SimulatedEventPoster.h"

#include "Platform/Simulated/SimulatedAccessibility.h"
#include "Platform/Simulated/SimulatedDesktop.h"
#include "Platform/Simulated/SimulatedEventDelivery.h"

namespace kestrio::Platform {

namespace {

// Every created event starts here. It sets the type and copies the source's state when a source is
// given; without a source, sourceState keeps InputEvent's default.
InputEvent madeFrom(const std::optional<EventSource>& source, int type) {
    InputEvent event;
    event.type = type;
    if (source) {
        event.sourceState = source->state;
    }
    return event;
}

} // namespace

bool SimulatedEventPoster::preflightPostEventAccess() {
    return desktop_->accessibility().isProcessTrusted(false);
}

// A source is nothing but its state. Nothing is registered, so any state is accepted.
std::optional<EventSource> SimulatedEventPoster::createEventSource(EventSourceStateID state) {
    return EventSource{state};
}

std::optional<InputEvent> SimulatedEventPoster::createMouseEvent(const std::optional<EventSource>& source,
                                                                 int mouseType, Point location,
                                                                 MouseButton button) {
    InputEvent event = madeFrom(source, mouseType);
    event.location = location;
    event.button = button;
    return event;
}

std::optional<InputEvent>
SimulatedEventPoster::createScrollWheelEvent(const std::optional<EventSource>& source, ScrollEventUnit units,
                                             std::uint32_t wheelCount, std::int32_t wheel1,
                                             std::int32_t wheel2, std::int32_t wheel3) {
    InputEvent event = madeFrom(source, EventType::scrollWheel);
    event.scrollUnit = units;
    event.wheelCount = wheelCount;
    event.wheel1 = wheel1;
    // Wheels beyond wheelCount are zeroed, not carried: with wheelCount 1, wheel1 5 and wheel2 3,
    // the event's wheel2 reads 0.
    event.wheel2 = wheelCount >= 2 ? wheel2 : 0;
    event.wheel3 = wheelCount >= 3 ? wheel3 : 0;
    return event;
}

std::optional<InputEvent> SimulatedEventPoster::createKeyboardEvent(const std::optional<EventSource>& source,
                                                                    std::uint16_t virtualKey, bool keyDown) {
    InputEvent event = madeFrom(source, keyDown ? EventType::keyDown : EventType::keyUp);
    event.keyCode = virtualKey;
    return event;
}

// The tap location is ignored, and every post goes straight to the desktop. A delivery holds
// nothing but the desktop reference, so a temporary one per event is enough.
void SimulatedEventPoster::post(EventTapLocation, const InputEvent& event) {
    SimulatedEventDelivery(*desktop_).deliver(event, /*synthetic=*/true);
}

} // namespace kestrio::Platform
