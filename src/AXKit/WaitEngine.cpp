/*
 * Implements WaitEngine::wait by choosing one of three polling loops from the condition variant,
 * all sharing a Waiting that measures time from the call's start. The idle loop compares
 * successive structural signatures of the app; the appears and disappears loops run single-match
 * searches through the registry. Each walk or search gets its own time budget, so the elapsed time
 * can pass the timeout by up to one budget. A timeout reports only the flags from the last search.
 */
#include "AXKit/WaitEngine.h"

#include "AXKit/AppSignatures.h"
#include "Platform/Deadline.h"

#include <algorithm>

namespace kestrio {

namespace {

// Idle walks get what is left of the wait, within these bounds.
constexpr double minWalkSeconds = 0.2;
constexpr double maxWalkSeconds = 1.0;
// Appears searches likewise; disappears searches always get the most, since a search cut short
// proves nothing about absence.
constexpr double minSearchSeconds = 0.2;
constexpr double maxSearchSeconds = 2.0;

// For example, 1500 ms remaining with the walk bounds gives 1.0 s, 50 ms gives 0.2 s, and a
// negative remainder also gives the 0.2 s floor.
double secondsWithin(std::int64_t remainingMs, double lower, double upper) {
    return std::clamp(static_cast<double>(remainingMs) / 1000.0, lower, upper);
}

// One call's clock: elapsed time from its start, the timeout and the pause between polls.
struct Waiting {
    Platform::Clock& clock;
    Platform::Stopwatch sinceStart;
    std::int64_t timeoutMs;
    double pauseSeconds;

    std::int64_t elapsed() const { return sinceStart.elapsedMs(); }
    // Uses >=, so a timeout of 0 runs no loop iteration: idle returns a timeout after its first
    // walk and appears never searches.
    bool timedOut() const { return elapsed() >= timeoutMs; }
    void pause() const { clock.sleepFor(pauseSeconds); }
    WaitEngine::Outcome timeout(bool inconclusive, bool unanswered) const {
        return {.satisfied = false,
                .waitedMs = elapsed(),
                .matchRef = std::nullopt,
                .lastSearchInconclusive = inconclusive,
                .lastSearchUnanswered = unanswered};
    }
};

WaitEngine::Outcome waitForIdle(const Waiting& waiting, const AppSignatures& signatures,
                                std::int64_t maxDepth, std::int64_t idleMs) {
    const auto walkDeadline = [&](std::int64_t remainingMs) {
        return Platform::Deadline(waiting.clock, secondsWithin(remainingMs, minWalkSeconds, maxWalkSeconds));
    };
    // The first walk's budget is taken from the whole timeout, e.g. 5000 ms clamped to 1.0 s.
    AppSignatures::StructureWatch watch(signatures.structural(maxDepth, walkDeadline(waiting.timeoutMs)));
    // The first walk counts toward the quiet window: quiet is measured from the start of the call.
    std::int64_t lastChange = 0;
    while (!waiting.timedOut()) {
        // The pause comes before each comparison, so the first comparison happens about pollMs
        // after the first walk.
        waiting.pause();
        const std::int64_t e = waiting.elapsed();
        // e is read before this walk, so the walk's own duration only shows in the next
        // iteration's e.
        if (watch.isChange(signatures.structural(maxDepth, walkDeadline(waiting.timeoutMs - e)))) {
            lastChange = e;
        }
        // With idleMs 400, pollMs 150 and no changes, e reads about 150, 300, then 450, and the
        // wait is satisfied at about 450 ms plus walk time.
        if (e - lastChange >= idleMs) {
            return {.satisfied = true, .waitedMs = e};
        }
    }
    return waiting.timeout(false, false);
}

// Holds references to the condition's filters, so it must not outlive the condition; limit 1 means
// only the first match is kept, and depth is searchDepth regardless of maxDepth.
struct ElementSearch {
    ElementRegistry& registry;
    std::int32_t pid;
    const std::optional<std::string>& role;
    const std::optional<std::string>& titleContains;

    ElementRegistry::SearchResult operator()(double budgetSeconds) const {
        return registry.search(pid, {.role = role,
                                     .titleContains = titleContains,
                                     .limit = 1,
                                     .maxDepth = WaitEngine::searchDepth,
                                     .budget = budgetSeconds});
    }
};

WaitEngine::Outcome waitToAppear(const Waiting& waiting, const ElementSearch& search) {
    bool unanswered = false;
    while (!waiting.timedOut()) {
        const ElementRegistry::SearchResult found =
            search(secondsWithin(waiting.timeoutMs - waiting.elapsed(), minSearchSeconds, maxSearchSeconds));
        if (!found.matches.empty()) {
            return {.satisfied = true, .waitedMs = waiting.elapsed(), .matchRef = found.matches.front().ref};
        }
        // Overwritten on every poll, so only the last search's flag reaches the timeout outcome.
        unanswered = found.diagnostics.unanswered;
        // Paused after the search, so the first search runs immediately.
        waiting.pause();
    }
    return waiting.timeout(false, unanswered);
}

WaitEngine::Outcome waitToDisappear(const Waiting& waiting, const ElementSearch& search) {
    bool inconclusive = false;
    while (!waiting.timedOut()) {
        // Always the 2.0 s maximum, even when little of the timeout is left.
        const ElementRegistry::SearchResult found = search(maxSearchSeconds);
        // An empty result alone is not enough; the search must also have covered the whole tree.
        if (found.matches.empty() && found.diagnostics.searchWasExhaustive()) {
            return {.satisfied = true, .waitedMs = waiting.elapsed()};
        }
        // Still there, or not found by a search that did not cover the whole tree.
        inconclusive = found.matches.empty();
        waiting.pause();
    }
    return waiting.timeout(inconclusive, false);
}

} // namespace

WaitEngine::Outcome WaitEngine::wait(std::int32_t pid, const Condition& condition, std::int64_t timeoutMs,
                                     std::int64_t pollMs, std::int64_t maxDepth) {
    Platform::Clock& clock = *session_.services().clock;
    const AppSignatures signatures(session_.services(), pid);
    // pollMs becomes seconds for sleepFor, e.g. 150 becomes 0.15.
    const Waiting waiting{clock, Platform::Stopwatch(clock), timeoutMs, static_cast<double>(pollMs) / 1000.0};

    if (const auto* idle = std::get_if<Idle>(&condition)) {
        return waitForIdle(waiting, signatures, maxDepth, idle->idleMs);
    }
    if (const auto* appears = std::get_if<Appears>(&condition)) {
        return waitToAppear(waiting, ElementSearch{session_, pid, appears->role, appears->titleContains});
    }
    // Idle and Appears were handled above, so Disappears is the only alternative left.
    const auto& disappears = std::get<Disappears>(condition);
    return waitToDisappear(waiting, ElementSearch{session_, pid, disappears.role, disappears.titleContains});
}

} // namespace kestrio
