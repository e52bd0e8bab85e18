#pragma once

#include "AXKit/ElementRegistry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace kestrio {

// Waits, by polling an app's accessibility tree, until its interface is idle or an element appears
// or disappears, or until a timeout. Every test is a fresh walk or search; no notifications.
//
// Holds nothing but the registry (through which searches run and found elements get references):
// make one per call. It runs on the registry's connection queue, blocks it while it sleeps, walks
// and searches, and never fails: every difficulty ends in an outcome.
class WaitEngine final {
public:
    // The structural signature of the app has not changed for `idleMs`.
    struct Idle {
        std::int64_t idleMs = 0;
    };
    // A search finds an element that passes both filters (each only when given).
    struct Appears {
        std::optional<std::string> role{};
        std::optional<std::string> titleContains{};
    };
    // A search that covered the whole tree finds no such element. An element that did not answer
    // while its process runs leaves the search short of that: it may hold the element.
    struct Disappears {
        std::optional<std::string> role{};
        std::optional<std::string> titleContains{};
    };
    using Condition = std::variant<Idle, Appears, Disappears>;

    struct Outcome {
        bool satisfied = false;
        // Monotonic milliseconds from the start of the call to the moment the result was decided.
        std::int64_t waitedMs = 0;
        // The reference of the element that satisfied `Appears`; absent in every other outcome.
        std::optional<std::string> matchRef{};
        // A `Disappears` wait timed out and its last search found nothing without covering the whole
        // tree: the absence is unconfirmed.
        bool lastSearchInconclusive = false;
        // An `Appears` wait timed out and its last search met an element of the running app that did
        // not answer: the element may be there, unread.
        bool lastSearchUnanswered = false;

        bool operator==(const Outcome&) const = default;
    };

    // How far below the application element the searches look, whatever the idle walks' depth.
    static constexpr std::int64_t searchDepth = 64;

    explicit WaitEngine(ElementRegistry& session) : session_(session) {}

    // Polls every `pollMs` until the condition holds or `timeoutMs` has passed. `maxDepth` limits the
    // idle walks only.
    Outcome wait(std::int32_t pid, const Condition& condition, std::int64_t timeoutMs, std::int64_t pollMs,
                 std::int64_t maxDepth);

private:
    ElementRegistry& session_;
};

} // namespace kestrio
