/*
 * Turns a scripted person's actions into non-synthetic input events for a simulated desktop, sent
 * now or at scheduled virtual times. Each delivery locks the weak desktop pointer and drops the
 * event when the desktop is gone.
 */
#include "Platform/Simulated/SimulatedHuman.h"

#include "Platform/Simulated/SimulatedEventDelivery.h"

namespace kestrio::Platform {

void SimulatedHuman::deliver(const InputEvent& event) const {
    if (const auto desktop = desktop_.lock()) {
        SimulatedEventDelivery(*desktop).deliver(event, /*synthetic=*/false);
    }
}

void SimulatedHuman::moveMouse(Point to) const {
    InputEvent moved;
    moved.type = EventType::mouseMoved;
    moved.sourceState = EventSourceStateID::hidSystemState;
    moved.location = to;
    deliver(moved);
}

void SimulatedHuman::pressKey(std::uint16_t keyCode, std::uint64_t flags) const {
    InputEvent key;
    key.sourceState = EventSourceStateID::hidSystemState;
    key.keyCode = keyCode;
    key.flags = flags;
    // One event object is reused, and only its type changes between the down delivery and the up
    // delivery.
    for (const int type : {EventType::keyDown, EventType::keyUp}) {
        key.type = type;
        deliver(key);
    }
}

void SimulatedHuman::after(double seconds, std::function<void(const SimulatedHuman&)> act) const {
    if (const auto clock = clock_.lock()) {
        // The closure copies this value. It therefore holds only weak pointers, and the scheduled
        // act still runs after the original object is gone.
        clock->scheduleAfter(seconds, [person = *this, act = std::move(act)] { act(person); });
    }
}

void SimulatedHuman::keepTypingFor(double duration, double every) const {
    pressKey(silentKey);
    // Presses are scheduled at every, 2·every and so on, up to and including duration. With
    // duration 3 and every 1, presses are scheduled at 1, 2 and 3 after the immediate one, four
    // presses in all.
    for (double at = every; at <= duration; at += every) {
        after(at, [](const SimulatedHuman& person) { person.pressKey(silentKey); });
    }
}

} // namespace kestrio::Platform
