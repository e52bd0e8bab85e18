#pragma once

#include "InputKit/KeyChord.h"
#include "KestrioMCPCore/Acting/PasteOutcome.h"
#include "KestrioMCPCore/Activity/ActivityMonitor.h"
#include "Platform/Clock.h"
#include "Platform/EventPoster.h"
#include "Platform/Pasteboard.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>

namespace kestrio {

// The one place where the system makes mouse and keyboard events and hands them to the window
// server. Coordinates are points of the global display space (origin at the top left of the main
// display, y downwards); scroll deltas are pixels.
//
// Every event comes from a fresh event source for the HID system state and is posted at the HID event
// tap. Each operation reports its input to the activity monitor (mouse or keyboard): every event while
// it is posted, and the operation exactly once more when it ends, whatever its outcome, so the monitor
// can tell the system's own input from the user's, even while an event is delivered or an operation
// takes a while. A gesture's
// events are all made before any is posted, so a creation failure posts nothing of it; a drag's
// movement steps and typed characters are made and posted one at a time instead. No operation throws: a
// false result or a short count means an event could not be made. Whether this process may post events
// is not asked here: callers check `EventPoster::preflightPostEventAccess` first.
//
// One instance serves a whole process: it holds the lock that keeps whole pastes from interleaving.
// Operations run synchronously on the calling thread and sleep on the clock for their pauses (drag
// steps, typed characters, the paste hold). The clock, poster, pasteboard and monitor must outlive it.
class SyntheticInput final {
public:
    SyntheticInput(Platform::Clock& clock, Platform::EventPoster& poster, Platform::Pasteboard& pasteboard,
                   ActivityMonitor& monitor);
    SyntheticInput(const SyntheticInput&) = delete;
    SyntheticInput& operator=(const SyntheticInput&) = delete;

    // `clickCount` down/up pairs at one point (at least one; no upper bound), click states 1, 2, …,
    // posted back to back. True when every event was made and posted.
    bool click(double x, double y, bool rightButton, std::int64_t clickCount);
    // One pixel scroll-wheel event; each delta is saturated to the signed 32-bit range.
    bool scroll(std::int64_t dx, std::int64_t dy);
    // The chord's key down and key up, its modifiers only as flags on both (no modifier key events).
    bool post(const KeyChord& chord);
    // Moves the pointer without pressing anything.
    bool move(double x, double y);
    // A left-button press at the start, `steps` movement events (at least one) along the straight line
    // to the end, 0.01 s apart, and the release at the end. True when the press and release could be
    // made; a movement event that cannot be made is skipped.
    bool drag(double fromX, double fromY, double toX, double toY, std::int64_t steps);
    // Types the text one user-perceived character at a time (a key-down/key-up pair carrying the
    // character's UTF-16 code units), 0.005 s apart; stops at the first character whose events cannot
    // be made. Answers the number of characters posted. No length limit.
    std::int64_t typeUnicode(std::string_view text);

    // Enters the text by way of the pasteboard: saves the user's content, writes the text, presses
    // cmd+V, holds the text there until `consumed` answers true (up to 2 s; without a probe 0.6 s) or
    // somebody else writes the pasteboard, then puts the user's content back unless that somebody's
    // write should stand. `consumed` may be empty; it runs on this thread, under the paste lock. Whole
    // pastes through this instance run one after the other. The activity it reports is that of its
    // cmd+V chord: none when the text could not be written.
    PasteOutcome paste(std::string_view text, const std::function<bool()>& consumed);

private:
    std::optional<Platform::EventSource> newSource();
    // Keeps the pasted text on the pasteboard until the target took it, somebody else wrote the
    // pasteboard (its change count left `ownChangeCount`), or the hold limit ran out.
    void holdUntilConsumed(std::int64_t ownChangeCount, const std::function<bool()>& consumed);

    Platform::Clock& clock_;
    Platform::EventPoster& poster_;
    Platform::Pasteboard& pasteboard_;
    ActivityMonitor& monitor_;
    std::mutex pasteLock_;
};

} // namespace kestrio
