#pragma once

#include "Platform/Clock.h"
#include "Platform/WindowServer.h"
#include "Json/Json.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace kestrio {

// How long the person at the machine has left the mouse and the keyboard alone. The window server
// only knows when the last event of a type arrived, not who made it, so the monitor remembers when
// the system itself posted input and, when the newest event coincides with that, measures the user's
// idle time from the last event it knows to be the user's.
//
// The window server stamps an event when its delivery begins, which may be well before posting
// returns. So the monitor keeps, for each kind of input, the stretch of time the system's newest
// postings took (from the start of one to the end of the last that began within the window after it)
// and the start of any posting still under way. A group's newest event is the system's own when it
// lies within the window of that stretch, or comes after the start of a posting under way less the
// window.
//
// Every connection calls it from its own thread at the same time: its lock guards the times it
// remembers and is not held while it reads the window server or the clock.
class ActivityMonitor {
public:
    enum class SyntheticKind { mouse, keyboard };

    // One of the system's own events while it is posted: made just before the event is handed to the
    // window server and ended when posting returns, so that readings meanwhile and afterwards take it
    // for the system's however long its delivery takes. The monitor must outlive it.
    class SyntheticPosting {
    public:
        SyntheticPosting(ActivityMonitor& monitor, SyntheticKind kind);
        ~SyntheticPosting();
        SyntheticPosting(const SyntheticPosting&) = delete;
        SyntheticPosting& operator=(const SyntheticPosting&) = delete;

    private:
        ActivityMonitor& monitor_;
        SyntheticKind kind_;
        double startedAt_;
    };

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

    // The system posted input of this kind just now: a posting that began and ended at once.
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

    // The system's own input of one kind, in monotonic seconds.
    struct OwnInput {
        struct Stretch {
            double from = 0;
            double to = 0;
        };
        std::optional<Stretch> newest;
        // The starts of the postings under way: postings of several connections may overlap, and each
        // reaches back only to its own start.
        std::multiset<double> underWaySince;

        bool covers(double eventAt) const;
        // A stretch that begins within the window after the newest one ends extends it.
        void add(Stretch stretch);
    };

    OwnInput& ownInput(SyntheticKind kind) { return kind == SyntheticKind::mouse ? ownMouse_ : ownKeyboard_; }
    Readings readings();
    static GroupReading readGroup(double raw, double now, const OwnInput& own,
                                  std::optional<double>& lastUserEvent);

    std::shared_ptr<const Platform::WindowServer> idleSource_;
    std::shared_ptr<Platform::Clock> clock_;
    std::mutex mutex_;
    OwnInput ownMouse_;
    OwnInput ownKeyboard_;
    std::optional<double> lastUserMouseEventAt_;
    std::optional<double> lastUserKeyboardEventAt_;
};

} // namespace kestrio
