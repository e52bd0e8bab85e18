#pragma once

#include "KestrioMCPCore/Apps/RunningApp.h"
#include "Platform/Services.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// Turns an app identity the agent gives loosely (a pid, a bundle id, a name, a part of one, or the
// title of one of its windows) into one running app, a bounded and ordered list of equally good
// candidates, or nothing. Pure decision over the list of running apps it is given, except for the
// window titles, which it reads through the accessibility API (2 s messaging timeout per read, reset
// to the default afterwards).
//
// No state, no locks: every call runs on the calling thread and changes nothing. Nothing fails
// outward: unreadable windows and titles are skipped and an identity that fits nothing is `NoMatch`,
// which says when a window title it could not read might have fitted.
// "Folded" below always means Text::folded (case and diacritics ignored, no locale).
namespace kestrio::AppResolver {

inline constexpr std::size_t maxCandidates = 10;
// Candidates beyond this many carry no window titles even when titles are read.
inline constexpr std::size_t maxCandidatesWithTitles = 8;
inline constexpr float windowReadTimeoutSeconds = 2.0f;
// The window-title pass starts no further app once this long has passed since it began.
inline constexpr double windowTitlePassSeconds = 10.0;

// One entry of an ambiguous result.
struct Candidate {
    std::int32_t pid = 0;
    std::string name;
    std::string bundleId;                  // empty when the app has none
    std::vector<std::string> windowTitles; // empty unless titles were read

    bool operator==(const Candidate&) const = default;
};

enum class MatchedBy { pid, bundleId, name, substring, windowTitle };
// The case name, as the tools write it under "matchedBy".
std::string_view rawValue(MatchedBy matchedBy);

// The one app the identity names.
struct AppMatch {
    std::int32_t pid = 0;
    std::string bundleId;
    std::string name;
    MatchedBy matchedBy = MatchedBy::pid;

    bool operator==(const AppMatch&) const = default;
};

// Several apps fit equally well: at most `maxCandidates` of them in a defined order, and how many
// matched in the deciding pass (which can be more than are listed).
struct Ambiguous {
    std::vector<Candidate> candidates;
    std::size_t total = 0;

    bool operator==(const Ambiguous&) const = default;
};

struct NoMatch {
    // The window-title pass did not read every title (a window list or title of a running app went
    // unanswered, or the pass ran out of time before an app): a window may yet have the identity in its
    // title.
    bool unanswered = false;

    bool operator==(const NoMatch&) const = default;
};

using Resolution = std::variant<AppMatch, Ambiguous, NoMatch>;

// How well a query fits an app by substring; a higher value is a better fit.
enum class MatchStrength { substring = 0, wordBoundary = 1, prefix = 2, componentExact = 3 };

// The identity (white space and line breaks at either end ignored) resolved over `apps`, whose order
// decides wherever list order matters, in passes; the first pass with a result ends it:
//   1. an empty identity: NoMatch;
//   2. numerals only that read as a 64-bit decimal: a pid, final (the app with that pid, or NoMatch);
//   3.–6. bundle id exact, bundle id folded, name exact, name folded (exact: canonically equivalent;
//      regular apps win over background ones of the same id or name; ties go frontmost first, then
//      shorter name, then lower pid);
//   7. substring of the folded name or bundle id, among regular apps only, best `MatchStrength` first;
//   8. with `includeWindowTitle`, a folded window title of an app with a window on screen, any app,
//      for at most `windowTitlePassSeconds` on the services' clock.
// Ambiguous lists carry window titles for their first `maxCandidatesWithTitles` entries exactly when
// `includeWindowTitle` is set. The services give the window list, the accessibility API and the clock;
// without the latter two nothing matches by window title.
Resolution resolve(std::string_view identity, bool includeWindowTitle, std::span<const RunningApp> apps,
                   const Platform::Services& services);

// The value of a text made only of numerals (whole-number characters of any script) when it is also a
// decimal of ASCII digits that fits 64 bits: "0042" is 42; "٤٢", "-5", " 42" and 30 digits are not.
// Such a text always names a pid, never an app name.
std::optional<std::int64_t> numeralValue(std::string_view text);

// The non-empty titles of the app's windows, in window order; empty when nothing can be read.
std::vector<std::string> windowTitles(Platform::Accessibility& accessibility, std::int32_t pid);
// Whether one of the app's windows has exactly this title (case-sensitive, canonically equivalent
// accents alike). When none of those read has it: `unanswered` if the window list or a window's title
// went unanswered while the app's process runs (the window may be there, silent), else `absent`. The
// services give the accessibility API and, when they have one, the process probe.
enum class WindowPresence { present, absent, unanswered };
// A search for a window by title: its presence and the non-empty titles read on the way, in window
// order. The search stops at the window found; a miss reads every window, so its titles are those
// windowTitles gives and need no second read.
struct WindowSearch {
    WindowPresence presence = WindowPresence::absent;
    std::vector<std::string> titles;
};
WindowSearch findWindow(const Platform::Services& services, std::int32_t pid, std::string_view title);
// The warning a tool adds to a match made only through a window title.
std::string windowTitleMatchWarning(std::string_view name);

// How the query fits the app by substring of its folded name or bundle id; nothing when it does not.
// A query that folds to nothing fits no app.
std::optional<MatchStrength> strength(const RunningApp& app, std::string_view query);
// The apps that fit the query, paired with their strength, best first: higher strength, then
// frontmost, then shorter name (in characters), then lower pid; list order otherwise.
std::vector<std::pair<RunningApp, MatchStrength>> ranked(std::span<const RunningApp> apps,
                                                         std::string_view query);

} // namespace kestrio::AppResolver
