#pragma once

#include "Platform/Clock.h"
#include "Platform/WindowServer.h"
#include "Json/Json.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace kestrio {

// How long the person at the machine has left the mouse and the keyboard alone. The window server
// only knows when the last event of a type arrived, not who made it, so the monitor remembers when
// the system itself last posted input and, when the newest event coincides with that, measures the
// user's idle time from the last event it knows to be the user's. Every connection calls it from its own
// thread at the same time: its lock guards the times it remembers and is not held while it reads the
// window server or the clock.
class ActivityMonitor {
public:
    enum class SyntheticKind { mouse, keyboard };

    struct Snapshot {
        std::int64_t mouseIdleMs = 0;
        std::int64_t keyboardIdleMs = 0;
        std::int64_t combinedIdleMs = 0;
        std::int64_t userIdleMs = 0;
        bool mayReflectOwnInput = false;

        bool operator==(const Snapshot&) const = default;
        Json::Value dictionary() const;
    };

    // A newest event within this many seconds of the system's own posting is taken to be the system's.
    static constexpr double ownInputWindowSeconds = 0.3;

    // Reads idle times from `idleSource` (none: every reading is 0) and uptime from `clock`, which must
    // not be null. Takes one reading at once: the user's last events before the system posts anything
    // are then known, so a masked reading never falls back to the system's own last event.
    ActivityMonitor(std::shared_ptr<const Platform::WindowServer> idleSource,
                    std::shared_ptr<Platform::Clock> clock);

    void noteSyntheticInput(SyntheticKind kind);

    double mouseIdleSeconds() const;
    double keyboardIdleSeconds() const;
    double combinedIdleSeconds() const;
    // The smaller of the two masked idle times; records the user events it sees.
    double userIdleSeconds();
    Snapshot snapshot();

private:
    struct GroupReading {
        double idleSeconds = 0;
        bool masked = false;
    };
    struct Readings {
        double mouseRaw = 0;
        double keyboardRaw = 0;
        GroupReading mouse;
        GroupReading keyboard;
    };

    Readings readings();
    static GroupReading readGroup(double raw, double now, const std::optional<double>& lastSynthetic,
                                  std::optional<double>& lastUserEvent);

    std::shared_ptr<const Platform::WindowServer> idleSource_;
    std::shared_ptr<Platform::Clock> clock_;
    std::mutex mutex_;
    std::optional<double> lastSyntheticMouseAt_;
    std::optional<double> lastSyntheticKeyboardAt_;
    std::optional<double> lastUserMouseEventAt_;
    std::optional<double> lastUserKeyboardEventAt_;
};

} // namespace kestrio
