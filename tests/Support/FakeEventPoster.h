#pragma once

#include "Platform/EventPoster.h"

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace kestrio::TestSupport {

// An event poster that makes every event it is asked for, records what is posted, and fails on
// request: one creation by its number, every key-up, or every event source. A test may also deliver
// what is posted, as a window server would, before posting returns.
class FakeEventPoster final : public Platform::EventPoster {
public:
    struct Posted {
        Platform::EventTapLocation tap = Platform::EventTapLocation::hidEventTap;
        Platform::InputEvent event;
    };

    // The `n`th creation from now on (1: the next one) answers nothing; the others succeed.
    void failCreationNumber(int n) {
        std::lock_guard lock(mutex_);
        failingCreation_ = creations_ + n;
    }
    // Every key-up creation answers nothing.
    void failKeyUps() {
        std::lock_guard lock(mutex_);
        failKeyUps_ = true;
    }
    void failSources() {
        std::lock_guard lock(mutex_);
        failSources_ = true;
    }

    std::vector<Posted> posted() const {
        std::lock_guard lock(mutex_);
        return posted_;
    }
    std::vector<Platform::InputEvent> postedEvents() const {
        std::lock_guard lock(mutex_);
        std::vector<Platform::InputEvent> events;
        for (const Posted& posted : posted_) {
            events.push_back(posted.event);
        }
        return events;
    }
    int creations() const {
        std::lock_guard lock(mutex_);
        return creations_;
    }
    int sourcesMade() const {
        std::lock_guard lock(mutex_);
        return sources_;
    }
    // Forgets what was posted (the benchmarks' loops would otherwise grow the record without end).
    void clearPosted() {
        std::lock_guard lock(mutex_);
        posted_.clear();
    }

    // Whether posting is allowed from now on (it is until a test says otherwise).
    void allowPosting(bool allowed) {
        std::lock_guard lock(mutex_);
        postingAllowed_ = allowed;
    }

    // Runs `delivery` for each event posted from now on, after recording it, on the posting thread and
    // outside the poster's lock; posting returns when it does.
    void deliverWith(std::function<void(const Platform::InputEvent&)> delivery) {
        std::lock_guard lock(mutex_);
        delivery_ = std::move(delivery);
    }

    bool preflightPostEventAccess() override {
        std::lock_guard lock(mutex_);
        return postingAllowed_;
    }

    std::optional<Platform::EventSource> createEventSource(Platform::EventSourceStateID state) override {
        std::lock_guard lock(mutex_);
        if (failSources_) {
            return std::nullopt;
        }
        ++sources_;
        return Platform::EventSource{state};
    }

    std::optional<Platform::InputEvent> createMouseEvent(const std::optional<Platform::EventSource>& source,
                                                         int mouseType, Platform::Point location,
                                                         Platform::MouseButton button) override {
        auto event = made(source, mouseType);
        if (event) {
            event->location = location;
            event->button = button;
        }
        return event;
    }

    std::optional<Platform::InputEvent>
    createScrollWheelEvent(const std::optional<Platform::EventSource>& source,
                           Platform::ScrollEventUnit units, std::uint32_t wheelCount, std::int32_t wheel1,
                           std::int32_t wheel2, std::int32_t wheel3) override {
        auto event = made(source, Platform::EventType::scrollWheel);
        if (event) {
            event->scrollUnit = units;
            event->wheelCount = wheelCount;
            event->wheel1 = wheel1;
            event->wheel2 = wheel2;
            event->wheel3 = wheel3;
        }
        return event;
    }

    std::optional<Platform::InputEvent>
    createKeyboardEvent(const std::optional<Platform::EventSource>& source, std::uint16_t virtualKey,
                        bool keyDown) override {
        auto event = made(source, keyDown ? Platform::EventType::keyDown : Platform::EventType::keyUp);
        if (event) {
            event->keyCode = virtualKey;
        }
        return event;
    }

    void post(Platform::EventTapLocation tap, const Platform::InputEvent& event) override {
        std::function<void(const Platform::InputEvent&)> delivery;
        {
            std::lock_guard lock(mutex_);
            posted_.push_back({tap, event});
            delivery = delivery_;
        }
        if (delivery) {
            delivery(event);
        }
    }

private:
    std::optional<Platform::InputEvent> made(const std::optional<Platform::EventSource>& source, int type) {
        std::lock_guard lock(mutex_);
        ++creations_;
        if (creations_ == failingCreation_ || (failKeyUps_ && type == Platform::EventType::keyUp)) {
            return std::nullopt;
        }
        Platform::InputEvent event;
        event.type = type;
        if (source) {
            event.sourceState = source->state;
        }
        return event;
    }

    mutable std::mutex mutex_;
    int creations_ = 0;
    int sources_ = 0;
    std::optional<int> failingCreation_;
    bool failKeyUps_ = false;
    bool failSources_ = false;
    bool postingAllowed_ = true;
    std::vector<Posted> posted_;
    std::function<void(const Platform::InputEvent&)> delivery_;
};

} // namespace kestrio::TestSupport
