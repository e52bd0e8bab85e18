/*
 * Measures how long the user has left the mouse and keyboard alone. For each event type it reads
 * from the window server how many seconds have passed since the last event, then sets aside
 * readings whose newest event falls inside the system's own postings. `SyntheticPosting` and
 * `noteSyntheticInput` record those postings under the mutex. `readings` reads the raw values and
 * the clock before taking the lock, then classifies each group through `readGroup`, which also
 * advances the remembered time of the user's last event. Because `userIdleSeconds` and `snapshot`
 * both go through `readings`, every call can update that state; the constructor takes one reading
 * for the same reason.
 */
#include "KestrioMCPCore/Activity/ActivityMonitor.h"

#include "KestrioMCPCore/ToolKit/UntrustedNumeric.h"

#include <array>
#include <cmath>
#include <limits>

namespace kestrio {

namespace {

// The group's idle time is the smallest idle time over these types, so any one of them resets it.
constexpr std::array mouseEventTypes = {
    Platform::EventType::mouseMoved,        Platform::EventType::leftMouseDown,
    Platform::EventType::leftMouseUp,       Platform::EventType::rightMouseDown,
    Platform::EventType::rightMouseUp,      Platform::EventType::leftMouseDragged,
    Platform::EventType::rightMouseDragged, Platform::EventType::otherMouseDown,
    Platform::EventType::otherMouseUp,      Platform::EventType::otherMouseDragged,
    Platform::EventType::scrollWheel,
};

// Key-up events do not count: releasing a key held since before is not new activity.
constexpr std::array keyboardEventTypes = {Platform::EventType::keyDown, Platform::EventType::flagsChanged};

// Gives 0 for a missing source. Otherwise it gives the smallest answer: for answers {5, NaN, 2} it
// gives 2, and if every answer is NaN it gives NaN, which `milliseconds` later turns into 0.
template <std::size_t N>
double groupIdle(const Platform::WindowServer* source, const std::array<int, N>& types) {
    if (source == nullptr) {
        return 0;
    }
    // fmin passes over a NaN answer, so one broken event type does not blank the whole group.
    double smallest = std::numeric_limits<double>::quiet_NaN();
    for (const int type : types) {
        smallest = std::fmin(smallest, source->secondsSinceLastEvent(type));
    }
    return smallest;
}

// Seconds to whole milliseconds, truncated; never traps, whatever the idle source answered.
std::int64_t milliseconds(double seconds) {
    // Example: 1.2345 s becomes 1234.5 and then 1234 ms. An infinite product is clamped to the
    // matching int64 limit, and 0 is used whenever `toInt` gives nothing.
    const double product = seconds * 1000.0;
    if (std::isnan(product)) {
        return 0;
    }
    if (std::isinf(product)) {
        return product > 0 ? std::numeric_limits<std::int64_t>::max()
                           : std::numeric_limits<std::int64_t>::min();
    }
    return UntrustedNumeric::toInt(product).value_or(0);
}

} // namespace

// Key names match the field names one to one.
Json::Value ActivityMonitor::Snapshot::dictionary() const {
    return Json::Value{
        {"mouseIdleMs", mouseIdleMs},
        {"keyboardIdleMs", keyboardIdleMs},
        {"combinedIdleMs", combinedIdleMs},
        {"userIdleMs", userIdleMs},
        {"mayReflectOwnInput", mayReflectOwnInput},
    };
}

ActivityMonitor::ActivityMonitor(std::shared_ptr<const Platform::WindowServer> idleSource,
                                 std::shared_ptr<Platform::Clock> clock)
    : idleSource_(std::move(idleSource)), clock_(std::move(clock)) {
    // The result is discarded; only the recorded times of the user's last events matter here.
    readings();
}

// The earliest start in the multiset reaches furthest back. With a posting under way since 100 s,
// an event at 99.8 s counts as the system's (99.8 > 99.7). With the newest stretch {100, 100.5},
// an event at 100.7 s counts (it is below 100.8) but one at 99.6 s does not.
bool ActivityMonitor::OwnInput::covers(double eventAt) const {
    if (!underWaySince.empty() && eventAt > *underWaySince.begin() - ownInputWindowSeconds) {
        return true;
    }
    return newest && eventAt > newest->from - ownInputWindowSeconds &&
           eventAt < newest->to + ownInputWindowSeconds;
}

// Example: newest {10, 11} and a stretch {11.2, 11.4} merge to {10, 11.4}, since 11.2 < 11.3. A
// stretch {12, 12} replaces it. fmin keeps an earlier `from` when a long posting ends after a
// shorter, later one.
void ActivityMonitor::OwnInput::add(Stretch stretch) {
    if (newest && stretch.from < newest->to + ownInputWindowSeconds) {
        newest = Stretch{std::fmin(newest->from, stretch.from), std::fmax(newest->to, stretch.to)};
        return;
    }
    newest = stretch;
}

// The clock is read in the initializer list, before the lock is taken. Equal starts stay as
// separate entries in the multiset.
ActivityMonitor::SyntheticPosting::SyntheticPosting(ActivityMonitor& monitor, SyntheticKind kind)
    : monitor_(monitor), kind_(kind), startedAt_(monitor.clock_->monotonicNow()) {
    std::lock_guard lock(monitor_.mutex_);
    monitor_.ownInput(kind_).underWaySince.insert(startedAt_);
}

ActivityMonitor::SyntheticPosting::~SyntheticPosting() {
    const double now = monitor_.clock_->monotonicNow();
    std::lock_guard lock(monitor_.mutex_);
    OwnInput& own = monitor_.ownInput(kind_);
    // Erasing through `find` removes only this posting's entry, so another posting with the same
    // start time stays under way. The constructor's insert guarantees that `find` succeeds.
    own.underWaySince.erase(own.underWaySince.find(startedAt_));
    // The recorded stretch spans the posting from start to return, so events stamped at any point
    // during its delivery are covered.
    own.add({startedAt_, now});
}

// Recorded as a stretch of zero length, covered only by the window on either side of it.
void ActivityMonitor::noteSyntheticInput(SyntheticKind kind) {
    const double now = clock_->monotonicNow();
    std::lock_guard lock(mutex_);
    ownInput(kind).add({now, now});
}

// A raw reading with no masking; it needs no lock because it touches no remembered state.
double ActivityMonitor::mouseIdleSeconds() const {
    return groupIdle(idleSource_.get(), mouseEventTypes);
}

double ActivityMonitor::keyboardIdleSeconds() const {
    return groupIdle(idleSource_.get(), keyboardEventTypes);
}

double ActivityMonitor::combinedIdleSeconds() const {
    // fmin lets one group's NaN give way to the other's value.
    return std::fmin(mouseIdleSeconds(), keyboardIdleSeconds());
}

// `now - raw` is the event's time on the monotonic clock. Example: now 200, raw 1 and last user
// event 150 give a masked idle time of 50. A NaN `raw` is never covered, because every comparison
// with it fails.
ActivityMonitor::GroupReading ActivityMonitor::readGroup(double raw, double now, const OwnInput& own,
                                                         std::optional<double>& lastUserEvent) {
    if (own.covers(now - raw)) {
        // The newest event is the system's own: idle since the last event known to be the user's.
        const double idle = lastUserEvent ? std::fmax(raw, now - *lastUserEvent) : raw;
        return {idle, true};
    }
    const double eventAt = now - raw;
    // fmax keeps the latest event, so a reading that sees an older event never moves the time
    // back. The first record is clamped to 0 when the event predates the clock's zero: now 5 and
    // raw 10 store 0.
    lastUserEvent = lastUserEvent ? std::fmax(*lastUserEvent, eventAt) : std::fmax(eventAt, 0.0);
    return {raw, false};
}

// Both window server reads happen before `now`, so each event time derived from them is no later
// than the moment the lock is taken.
ActivityMonitor::Readings ActivityMonitor::readings() {
    Readings result;
    result.mouseRaw = mouseIdleSeconds();
    result.keyboardRaw = keyboardIdleSeconds();
    const double now = clock_->monotonicNow();
    std::lock_guard lock(mutex_);
    result.mouse = readGroup(result.mouseRaw, now, ownMouse_, lastUserMouseEventAt_);
    result.keyboard = readGroup(result.keyboardRaw, now, ownKeyboard_, lastUserKeyboardEventAt_);
    return result;
}

double ActivityMonitor::userIdleSeconds() {
    const Readings current = readings();
    // Both groups are masked in one locked pass, so they see the same own-input state.
    return std::fmin(current.mouse.idleSeconds, current.keyboard.idleSeconds);
}

// The first three fields are unmasked. Only `userIdleMs` and `mayReflectOwnInput` reflect masking,
// and the flag is set when either group was masked.
ActivityMonitor::Snapshot ActivityMonitor::snapshot() {
    const Readings current = readings();
    Snapshot snapshot;
    snapshot.mouseIdleMs = milliseconds(current.mouseRaw);
    snapshot.keyboardIdleMs = milliseconds(current.keyboardRaw);
    snapshot.combinedIdleMs = milliseconds(std::fmin(current.keyboardRaw, current.mouseRaw));
    snapshot.userIdleMs = milliseconds(std::fmin(current.mouse.idleSeconds, current.keyboard.idleSeconds));
    snapshot.mayReflectOwnInput = current.mouse.masked || current.keyboard.masked;
    return snapshot;
}

} // namespace kestrio
