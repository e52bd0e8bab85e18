#pragma once

#include "Platform/EventPoster.h"

#include <memory>

namespace kestrio::Platform {

class SimulatedDesktop;

// Synthetic input on a simulated desktop: every event is made as asked (creation never fails), posting
// is allowed exactly while the desktop trusts the program with accessibility (the grant synthetic input
// rides), and a posted event goes to the desktop, which takes it as the program's own input
// (SimulatedEventDelivery).
class SimulatedEventPoster final : public EventPoster {
public:
    explicit SimulatedEventPoster(std::shared_ptr<SimulatedDesktop> desktop) : desktop_(std::move(desktop)) {}

    bool preflightPostEventAccess() override;
    std::optional<EventSource> createEventSource(EventSourceStateID state) override;
    std::optional<InputEvent> createMouseEvent(const std::optional<EventSource>& source, int mouseType,
                                               Point location, MouseButton button) override;
    std::optional<InputEvent> createScrollWheelEvent(const std::optional<EventSource>& source,
                                                     ScrollEventUnit units, std::uint32_t wheelCount,
                                                     std::int32_t wheel1, std::int32_t wheel2,
                                                     std::int32_t wheel3) override;
    std::optional<InputEvent> createKeyboardEvent(const std::optional<EventSource>& source,
                                                  std::uint16_t virtualKey, bool keyDown) override;
    void post(EventTapLocation tap, const InputEvent& event) override;

private:
    std::shared_ptr<SimulatedDesktop> desktop_;
};

} // namespace kestrio::Platform
