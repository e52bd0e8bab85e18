#include "InputKit/SyntheticInput.h"

#include "Text/Text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace kestrio {

namespace {

using Platform::MouseButton;
using SyntheticKind = ActivityMonitor::SyntheticKind;

constexpr double dragStepPauseSeconds = 0.01;
constexpr double typedCharacterPauseSeconds = 0.005;
// Typed characters travel as Unicode payloads; the key code under them is that of "a".
constexpr std::uint16_t typingKeyCode = 0;

// Posts an operation's events and reports them to the activity monitor: each event while it goes out,
// so that a reading taken during its delivery, or while a long operation is still posting, does not
// take it for the user's, and the operation once more when it ends, however it ends.
class Posting {
public:
    Posting(Platform::EventPoster& poster, ActivityMonitor& monitor, SyntheticKind kind)
        : poster_(poster), monitor_(monitor), kind_(kind) {}
    Posting(const Posting&) = delete;
    Posting& operator=(const Posting&) = delete;
    ~Posting() { monitor_.noteSyntheticInput(kind_); }

    void send(const Platform::InputEvent& event) {
        const ActivityMonitor::SyntheticPosting covered(monitor_, kind_);
        poster_.post(Platform::EventTapLocation::hidEventTap, event);
    }

private:
    Platform::EventPoster& poster_;
    ActivityMonitor& monitor_;
    SyntheticKind kind_;
};

std::int32_t saturatedInt32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

} // namespace

SyntheticInput::SyntheticInput(Platform::Clock& clock, Platform::EventPoster& poster,
                               Platform::Pasteboard& pasteboard, ActivityMonitor& monitor)
    : clock_(clock), poster_(poster), pasteboard_(pasteboard), monitor_(monitor) {}

std::optional<Platform::EventSource> SyntheticInput::newSource() {
    return poster_.createEventSource(Platform::EventSourceStateID::hidSystemState);
}

bool SyntheticInput::click(double x, double y, bool rightButton, std::int64_t clickCount) {
    Posting posting(poster_, monitor_, SyntheticKind::mouse);
    const auto source = newSource();
    const MouseButton button = rightButton ? MouseButton::right : MouseButton::left;
    const int downType =
        rightButton ? Platform::EventType::rightMouseDown : Platform::EventType::leftMouseDown;
    const int upType = rightButton ? Platform::EventType::rightMouseUp : Platform::EventType::leftMouseUp;
    std::vector<Platform::InputEvent> events;
    for (std::int64_t click = 1; click <= std::max<std::int64_t>(clickCount, 1); ++click) {
        for (const int type : {downType, upType}) {
            auto event = poster_.createMouseEvent(source, type, {x, y}, button);
            if (!event) {
                return false;
            }
            event->clickState = click;
            events.push_back(std::move(*event));
        }
    }
    for (const Platform::InputEvent& event : events) {
        posting.send(event);
    }
    return true;
}

bool SyntheticInput::scroll(std::int64_t dx, std::int64_t dy) {
    Posting posting(poster_, monitor_, SyntheticKind::mouse);
    const auto event = poster_.createScrollWheelEvent(newSource(), Platform::ScrollEventUnit::pixel, 2,
                                                      saturatedInt32(dy), saturatedInt32(dx), 0);
    if (!event) {
        return false;
    }
    posting.send(*event);
    return true;
}

bool SyntheticInput::post(const KeyChord& chord) {
    Posting posting(poster_, monitor_, SyntheticKind::keyboard);
    const auto source = newSource();
    auto down = poster_.createKeyboardEvent(source, chord.keyCode, true);
    auto up = poster_.createKeyboardEvent(source, chord.keyCode, false);
    if (!down || !up) {
        return false;
    }
    down->flags = chord.flags;
    posting.send(*down);
    up->flags = chord.flags;
    posting.send(*up);
    return true;
}

bool SyntheticInput::move(double x, double y) {
    Posting posting(poster_, monitor_, SyntheticKind::mouse);
    const auto event =
        poster_.createMouseEvent(newSource(), Platform::EventType::mouseMoved, {x, y}, MouseButton::left);
    if (!event) {
        return false;
    }
    posting.send(*event);
    return true;
}

bool SyntheticInput::drag(double fromX, double fromY, double toX, double toY, std::int64_t steps) {
    Posting posting(poster_, monitor_, SyntheticKind::mouse);
    const auto source = newSource();
    const auto down = poster_.createMouseEvent(source, Platform::EventType::leftMouseDown, {fromX, fromY},
                                               MouseButton::left);
    const auto up =
        poster_.createMouseEvent(source, Platform::EventType::leftMouseUp, {toX, toY}, MouseButton::left);
    if (!down || !up) {
        return false;
    }
    posting.send(*down);
    const std::int64_t count = std::max<std::int64_t>(steps, 1);
    for (std::int64_t step = 1; step <= count; ++step) {
        // lerp lands exactly on the end point at the last step and does not overflow between far points.
        const double f = static_cast<double>(step) / static_cast<double>(count);
        const Platform::Point at{std::lerp(fromX, toX, f), std::lerp(fromY, toY, f)};
        if (const auto moved = poster_.createMouseEvent(source, Platform::EventType::leftMouseDragged, at,
                                                        MouseButton::left)) {
            posting.send(*moved);
        }
        clock_.sleepFor(dragStepPauseSeconds);
    }
    posting.send(*up);
    return true;
}

std::int64_t SyntheticInput::typeUnicode(std::string_view text) {
    Posting posting(poster_, monitor_, SyntheticKind::keyboard);
    const auto source = newSource();
    std::int64_t typed = 0;
    for (const std::string_view character : Text::graphemes(text)) {
        auto down = poster_.createKeyboardEvent(source, typingKeyCode, true);
        auto up = poster_.createKeyboardEvent(source, typingKeyCode, false);
        if (!down || !up) {
            return typed;
        }
        down->unicodeString = Text::utf16(character);
        up->unicodeString = down->unicodeString;
        posting.send(*down);
        posting.send(*up);
        ++typed;
        clock_.sleepFor(typedCharacterPauseSeconds);
    }
    return typed;
}

} // namespace kestrio
