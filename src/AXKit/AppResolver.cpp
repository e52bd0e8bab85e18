/*
 * Turns a user's text into one running app, a ranked pool of candidates, or no match, by passes in
 * a fixed order. A numeral is taken as a pid. Otherwise four equality passes run on bundle id and
 * name, exact and then folded, and the first pass with any match ends resolution. After them comes
 * a ranked substring match over regular apps and, when asked, a search of window titles read
 * through the accessibility API under a time bound. Folded forms are computed once per resolution
 * in Entry, goesFirst orders equally good apps everywhere, and title reads report silence apart
 * from absence, so an app that did not answer is not taken for one without the title.
 */
#include "AXKit/AppResolver.h"

#include "AXKit/AXElement.h"
#include "AXKit/ElementTimeout.h"
#include "KestrioMCPCore/Apps/RunningApps.h"
#include "Platform/AXNames.h"
#include "Text/Text.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <iterator>
#include <limits>
#include <set>

namespace kestrio::AppResolver {

namespace {

// The two halves of the window-title warning; windowTitleMatchWarning puts the app's name between
// them.
constexpr std::string_view warningStart = "Matched ";
constexpr std::string_view warningEnd =
    " only because one of its windows contains that text — a browser tab or document title can contain "
    "anything. If that is the wrong app, re-call with its name, bundle id, or pid.";

// One app of the list with the forms every folded pass compares, made once per resolution.
struct Entry {
    const RunningApp* app = nullptr;
    std::string foldedName;
    std::string foldedBundleId;
    // Counted with Text::graphemeCount, so goesFirst compares names by that count rather than by
    // their byte length.
    std::size_t nameLength = 0; // characters
};

// One entry per app in list order; each entry points into `apps`, so the span must outlive the
// entries.
std::vector<Entry> entriesOf(std::span<const RunningApp> apps) {
    std::vector<Entry> entries;
    entries.reserve(apps.size());
    for (const RunningApp& app : apps) {
        entries.push_back(
            {&app, Text::folded(app.name), Text::folded(app.bundleId), Text::graphemeCount(app.name)});
    }
    return entries;
}

// Frontmost first, then the shorter name, then the lower pid: how equally good matches are ordered.
bool goesFirst(const Entry& a, const Entry& b) {
    if (a.app->isFrontmost != b.app->isFrontmost) {
        return a.app->isFrontmost;
    }
    if (a.nameLength != b.nameLength) {
        return a.nameLength < b.nameLength;
    }
    // Same frontmost flag and same name length fall to the pid: two background apps both named
    // "Mail", with pids 400 and 312, order 312 first.
    return a.app->pid < b.app->pid;
}

// Expects a query already folded. Grades the strongest kind of match it finds, testing from the
// strongest down, e.g. "safari" against the bundle id "com.apple.safari" is componentExact, and
// "saf" is prefix.
std::optional<MatchStrength> foldedStrength(std::string_view query, const Entry& entry) {
    const std::string_view name = entry.foldedName;
    const std::string_view bundleId = entry.foldedBundleId;
    // An empty query matches nothing. The containment test also rejects most apps cheaply before
    // the bundle id is split.
    if (query.empty() ||
        (name.find(query) == std::string_view::npos && bundleId.find(query) == std::string_view::npos)) {
        return std::nullopt;
    }
    std::vector<std::string_view> components;
    // Splits the bundle id on dots and skips empty pieces: "com..x." gives "com" and "x". An empty
    // bundle id gives no components: end is 0, nothing is pushed, and start becomes 1, ending the
    // loop.
    for (std::size_t start = 0; start <= bundleId.size();) {
        const std::size_t end = std::min(bundleId.find('.', start), bundleId.size());
        if (end > start) {
            components.push_back(bundleId.substr(start, end - start));
        }
        start = end + 1;
    }
    const auto any = [](const auto& pieces, auto test) {
        return std::any_of(pieces.begin(), pieces.end(), test);
    };
    if (any(components, [&](std::string_view component) { return component == query; })) {
        return MatchStrength::componentExact;
    }
    const auto startsWithQuery = [&](std::string_view piece) { return piece.starts_with(query); };
    if (name.starts_with(query) || any(components, startsWithQuery)) {
        return MatchStrength::prefix;
    }
    // Reached only when the query is contained somewhere, so a match found only inside the bundle
    // id, as "ozil" in "org.mozilla.firefox", falls to substring.
    if (any(Text::words(name), startsWithQuery)) {
        return MatchStrength::wordBoundary;
    }
    return MatchStrength::substring;
}

struct RankedEntry {
    const Entry* entry;
    MatchStrength strength;
};

// Grades every entry (regular apps only when asked) and sorts the higher MatchStrength value
// first, then by goesFirst; stable_sort keeps list order where neither of two entries goes first.
std::vector<RankedEntry> rankedEntries(std::span<const Entry> entries, std::string_view foldedQuery,
                                       bool regularOnly) {
    std::vector<RankedEntry> out;
    for (const Entry& entry : entries) {
        if (regularOnly && !entry.app->isRegular) {
            continue;
        }
        if (const auto strength = foldedStrength(foldedQuery, entry)) {
            out.push_back({&entry, *strength});
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const RankedEntry& a, const RankedEntry& b) {
        if (a.strength != b.strength) {
            return a.strength > b.strength;
        }
        return goesFirst(*a.entry, *b.entry);
    });
    return out;
}

// Reads "AXTitle" of each of the app's windows in order, each text (empty ones included) handed to
// `visit` until it answers false. Every handle waits at most the window-read timeout and is back at
// the default afterwards. Answers whether a read went unanswered: the window list, or the title of a
// window visited before the end.
bool visitWindowTitles(Platform::Accessibility& accessibility, std::int32_t pid,
                       const std::function<bool(const std::string&)>& visit) {
    const AXElement app = AXElement::application(accessibility, pid);
    // Bounds only the read of the window list on the app's handle; each window gets its own bound
    // below.
    const ElementTimeout appTimeout(app, windowReadTimeoutSeconds);
    const AXElement::Reply<std::vector<AXElement>> windows =
        app.elementArrayReply(Platform::AXAttribute::windows);
    // Without a window list nothing is visited. Only a list read that went unanswered counts as
    // silence; a refused list counts as answered.
    if (!windows.value) {
        return windows.unanswered;
    }
    bool unanswered = false;
    for (const AXElement& window : *windows.value) {
        AXElement::Reply<std::string> title;
        {
            // Scoped so the window's handle is back at the default before `visit` runs.
            const ElementTimeout windowTimeout(window, windowReadTimeoutSeconds);
            title = window.stringReply(Platform::AXAttribute::title);
        }
        // An unanswered title has no value, so it is not visited but is remembered. Once `visit`
        // answers false the loop stops, and later windows are never read.
        unanswered = unanswered || title.unanswered;
        if (title.value && !visit(*title.value)) {
            break;
        }
    }
    return unanswered;
}

// The non-empty titles of the app's windows, and whether a read went unanswered.
struct TitleRead {
    std::vector<std::string> titles;
    bool unanswered = false;
};

TitleRead readTitles(Platform::Accessibility& accessibility, std::int32_t pid) {
    TitleRead read;
    // The visitor always answers true, so every window is read; empty titles are dropped.
    read.unanswered = visitWindowTitles(accessibility, pid, [&](const std::string& title) {
        if (!title.empty()) {
            read.titles.push_back(title);
        }
        return true;
    });
    return read;
}

class Resolver {
public:
    Resolver(std::span<const RunningApp> apps, bool includeWindowTitle, const Platform::Services& services)
        : apps_(apps), includeWindowTitle_(includeWindowTitle), services_(services) {}

    Resolution resolve(std::string_view identity) const {
        const std::string_view query = Text::trimmedWhitespaceAndNewlines(identity);
        if (query.empty()) {
            return NoMatch{};
        }
        // A numeral is only ever taken as a pid: "123" never falls through to name matching, even
        // when no app has that pid.
        if (const auto number = numeralValue(query)) {
            return byPid(*number);
        }
        const std::vector<Entry> entries = entriesOf(apps_);
        const std::string foldedQuery = Text::folded(query);

        // Exact texts compare as equal when canonically equivalent, as composed and decomposed accents are.
        using Test = std::function<bool(const Entry&)>;
        // Order matters: bundle id before name, and exact before folded. The folded passes need a
        // non-empty folded query, so it never equals an empty folded field.
        const std::pair<Test, MatchedBy> equalityPasses[] = {
            {[&](const Entry& e) { return Text::canonicallyEquivalent(e.app->bundleId, query); },
             MatchedBy::bundleId},
            {[&](const Entry& e) { return !foldedQuery.empty() && e.foldedBundleId == foldedQuery; },
             MatchedBy::bundleId},
            {[&](const Entry& e) { return Text::canonicallyEquivalent(e.app->name, query); },
             MatchedBy::name},
            {[&](const Entry& e) { return !foldedQuery.empty() && e.foldedName == foldedQuery; },
             MatchedBy::name},
        };
        for (const auto& [test, matchedBy] : equalityPasses) {
            std::vector<const Entry*> matches;
            for (const Entry& entry : entries) {
                if (test(entry)) {
                    matches.push_back(&entry);
                }
            }
            // outcome is empty only for a pass with no matches, so any pass that matches ends
            // resolution, with one app or an ambiguous pool, even when a later pass would have
            // found exactly one.
            if (auto result = outcome(std::move(matches), matchedBy)) {
                return *std::move(result);
            }
        }
        // Reached only when no equality pass matched; the window-title search comes last, and only
        // when the caller asked for it.
        if (auto result = bestSubstringMatch(entries, foldedQuery)) {
            return *std::move(result);
        }
        if (includeWindowTitle_) {
            return byWindowTitle(foldedQuery);
        }
        return NoMatch{};
    }

private:
    Resolution byPid(std::int64_t number) const {
        // Zero, negative numbers and numbers beyond the int32 range name no pid: "0" gives
        // NoMatch.
        if (number < 1 || number > std::numeric_limits<std::int32_t>::max()) {
            return NoMatch{};
        }
        const auto found = std::find_if(apps_.begin(), apps_.end(),
                                        [&](const RunningApp& app) { return app.pid == number; });
        if (found == apps_.end()) {
            return NoMatch{};
        }
        return AppMatch{found->pid, found->bundleId, found->name, MatchedBy::pid};
    }

    // One equality pass's matches, in list order: nothing when there are none, else the one regular app
    // (or the one app when none is regular), else the pool of them as candidates.
    std::optional<Resolution> outcome(std::vector<const Entry*> matches, MatchedBy matchedBy) const {
        // Non-regular apps count only when no regular one matched: a regular and a background app
        // of the same name give the regular one.
        if (matches.empty()) {
            return std::nullopt;
        }
        std::vector<const Entry*> pool;
        std::copy_if(matches.begin(), matches.end(), std::back_inserter(pool),
                     [](const Entry* entry) { return entry->app->isRegular; });
        if (pool.empty()) {
            pool = std::move(matches);
        }
        if (pool.size() == 1) {
            return match(*pool.front(), matchedBy);
        }
        std::stable_sort(pool.begin(), pool.end(),
                         [](const Entry* a, const Entry* b) { return goesFirst(*a, *b); });
        return bounded(pool);
    }

    std::optional<Resolution> bestSubstringMatch(std::span<const Entry> entries,
                                                 std::string_view foldedQuery) const {
        const std::vector<RankedEntry> ranked = rankedEntries(entries, foldedQuery, true);
        if (ranked.empty()) {
            return std::nullopt;
        }
        // The tie is the run of entries at the top strength; the list is sorted strongest first,
        // so it is one run from the front.
        const auto tiedEnd = std::find_if(ranked.begin(), ranked.end(), [&](const RankedEntry& r) {
            return r.strength != ranked.front().strength;
        });
        const auto tied = static_cast<std::size_t>(tiedEnd - ranked.begin());
        if (tied == 1) {
            return match(*ranked.front().entry, MatchedBy::substring);
        }
        // Two or three tied entries with exactly one frontmost give that one. Otherwise the pool
        // is the whole ranked list, weaker matches included: A and B at prefix and C at substring,
        // none frontmost, give all three with total 3.
        if (tied <= 3) {
            const auto frontmost = [](const RankedEntry& r) { return r.entry->app->isFrontmost; };
            if (std::count_if(ranked.begin(), tiedEnd, frontmost) == 1) {
                return match(*std::find_if(ranked.begin(), tiedEnd, frontmost)->entry, MatchedBy::substring);
            }
        }
        std::vector<const Entry*> all;
        std::transform(ranked.begin(), ranked.end(), std::back_inserter(all),
                       [](const RankedEntry& r) { return r.entry; });
        return bounded(all);
    }

    Resolution byWindowTitle(std::string_view foldedQuery) const {
        Platform::Accessibility* const accessibility = services_.accessibility.get();
        Platform::Clock* const clock = services_.clock.get();
        if (foldedQuery.empty() || accessibility == nullptr || clock == nullptr) {
            return NoMatch{};
        }
        // Only apps that own a window are read. The deadline is tested before each app, not during
        // its reads, so one slow app can run past it.
        const std::set<std::int32_t> owners = RunningApps::windowOwnerPIDs(services_, true);
        const double deadline = clock->monotonicNow() + windowTitlePassSeconds;
        std::vector<Candidate> recorded;
        bool unanswered = false;
        for (const RunningApp& app : apps_) {
            if (!owners.contains(app.pid)) {
                continue;
            }
            if (clock->monotonicNow() > deadline) {
                // Running out of time counts as silence, so the NoMatch below says the answer is
                // in doubt.
                unanswered = true;
                break;
            }
            TitleRead read = readTitles(*accessibility, app.pid);
            // Silence counts only while the process may still run; an app that has exited is not
            // in doubt.
            unanswered = unanswered || (read.unanswered && Platform::processMayRun(services_, app.pid));
            const bool fits =
                std::any_of(read.titles.begin(), read.titles.end(), [&](const std::string& title) {
                    // Each title is folded before the substring test, since the query came in
                    // folded.
                    return Text::folded(title).find(foldedQuery) != std::string::npos;
                });
            if (fits) {
                recorded.push_back({app.pid, app.name, app.bundleId, std::move(read.titles)});
            }
        }
        if (recorded.empty()) {
            return NoMatch{unanswered};
        }
        if (recorded.size() == 1) {
            const Candidate& only = recorded.front();
            return AppMatch{only.pid, only.bundleId, only.name, MatchedBy::windowTitle};
        }
        const std::size_t total = recorded.size();
        // At most maxCandidates are kept, each with every title read; `total` keeps the full
        // count.
        recorded.resize(std::min(total, maxCandidates));
        return Ambiguous{std::move(recorded), total};
    }

    static AppMatch match(const Entry& entry, MatchedBy matchedBy) {
        return {entry.app->pid, entry.app->bundleId, entry.app->name, matchedBy};
    }

    // The first `maxCandidates` of an ordered list, the first `maxCandidatesWithTitles` of them with
    // their window titles when titles are read; the total is the whole list's size.
    Ambiguous bounded(std::span<const Entry* const> ordered) const {
        // Titles are read for only the first maxCandidatesWithTitles candidates, since each read
        // can wait up to the window-read timeout per handle.
        Ambiguous result{{}, ordered.size()};
        for (const Entry* entry : ordered.first(std::min(ordered.size(), maxCandidates))) {
            const RunningApp& app = *entry->app;
            Candidate candidate{app.pid, app.name, app.bundleId, {}};
            const bool withTitles = includeWindowTitle_ && result.candidates.size() < maxCandidatesWithTitles;
            if (withTitles && services_.accessibility) {
                candidate.windowTitles = windowTitles(*services_.accessibility, app.pid);
            }
            result.candidates.push_back(std::move(candidate));
        }
        return result;
    }

    std::span<const RunningApp> apps_;
    bool includeWindowTitle_;
    const Platform::Services& services_;
};

} // namespace

std::string_view rawValue(MatchedBy matchedBy) {
    switch (matchedBy) {
    case MatchedBy::pid:
        return "pid";
    case MatchedBy::bundleId:
        return "bundleId";
    case MatchedBy::name:
        return "name";
    case MatchedBy::substring:
        return "substring";
    case MatchedBy::windowTitle:
        return "windowTitle";
    }
    // Reached only for a value outside the named enumerators; every named one returns inside the
    // switch.
    return "pid";
}

Resolution resolve(std::string_view identity, bool includeWindowTitle, std::span<const RunningApp> apps,
                   const Platform::Services& services) {
    return Resolver(apps, includeWindowTitle, services).resolve(identity);
}

// Two checks: every code point must be a whole number by Text::isWholeNumber, and std::from_chars
// must then read the whole text. from_chars reads ASCII digits only, so other numerals that pass
// the first check fail the second, and so does a value that overflows int64.
std::optional<std::int64_t> numeralValue(std::string_view text) {
    for (std::size_t index = 0; index < text.size();) {
        if (!Text::isWholeNumber(Text::nextCodePoint(text, index))) {
            return std::nullopt;
        }
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Empty text skips the loop and parses nothing, so it is rejected here.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// Non-empty titles only; whether a read went unanswered is dropped.
std::vector<std::string> windowTitles(Platform::Accessibility& accessibility, std::int32_t pid) {
    return readTitles(accessibility, pid).titles;
}

// Visits titles in window order and stops at the first one canonically equivalent to `title`. The
// titles collected are the non-empty ones up to and including the match.
WindowSearch findWindow(const Platform::Services& services, std::int32_t pid, std::string_view title) {
    WindowSearch search;
    bool found = false;
    const bool unanswered =
        visitWindowTitles(*services.accessibility, pid, [&](const std::string& candidate) {
            if (!candidate.empty()) {
                search.titles.push_back(candidate);
            }
            // Overwritten on each visit, but the visit stops on the first true, so it holds the
            // last window's result.
            found = Text::canonicallyEquivalent(candidate, title);
            return !found;
        });
    if (found) {
        search.presence = WindowPresence::present;
    } else if (unanswered && Platform::processMayRun(services, pid)) {
        search.presence = WindowPresence::unanswered;
    }
    return search;
}

std::string windowTitleMatchWarning(std::string_view name) {
    std::string warning(warningStart);
    warning.append(name).append(warningEnd);
    return warning;
}

std::optional<MatchStrength> strength(const RunningApp& app, std::string_view query) {
    // Wraps the single app as a one-element span and folds the query here, since foldedStrength
    // expects it folded.
    return foldedStrength(Text::folded(query), entriesOf({&app, 1}).front());
}

std::vector<std::pair<RunningApp, MatchStrength>> ranked(std::span<const RunningApp> apps,
                                                         std::string_view query) {
    const std::vector<Entry> entries = entriesOf(apps);
    std::vector<std::pair<RunningApp, MatchStrength>> out;
    // Non-regular apps are included here, unlike the substring pass of resolution; each app is
    // returned by copy with its strength.
    for (const RankedEntry& r : rankedEntries(entries, Text::folded(query), false)) {
        out.emplace_back(*r.entry->app, r.strength);
    }
    return out;
}

} // namespace kestrio::AppResolver
