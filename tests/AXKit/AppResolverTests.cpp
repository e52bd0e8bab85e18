/*
 * Tests AppResolver, which turns an identity string into one running app, a ranked list of
 * candidates, or no match. Without window titles, the passes go: a bare numeral is a pid, then
 * bundle ids and names (exact before folded), then ranked substring matches. Ties are broken by
 * frontmost, name length and pid. `describe` turns each outcome into one line, so the table-driven
 * cases compare short strings. The window fixture pairs simulated accessibility titles with a
 * window server saying which apps have windows on screen. Those tests check title matching, read
 * timeouts, a ten-second budget for the title pass, and reporting when a title went unread.
 */
#include "AXKit/AppResolver.h"
#include "AXKit/ToolKit/AmbiguityAdvice.h"
#include "Support/SimulatedAppBuilder.h"
#include "Support/TestPlatform.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

using AppResolver::MatchStrength;

// Builds a RunningApp that is regular and not frontmost unless told otherwise; the arguments go in
// the struct's field order.
RunningApp app(std::int32_t pid, std::string bundleId, std::string name, bool regular = true,
               bool frontmost = false) {
    return {pid, std::move(bundleId), std::move(name), regular, frontmost};
}

// One line per outcome: "app 11 by bundleId", "ambiguous 2 of 3: 5 4", "none", or "none, titles unread"
// when a window title that might have fitted went unread.
std::string describe(const AppResolver::Resolution& resolution) {
    if (const auto* one = std::get_if<AppResolver::AppMatch>(&resolution)) {
        return "app " + std::to_string(one->pid) + " by " +
               std::string(AppResolver::rawValue(one->matchedBy));
    }
    // `candidates` holds the apps listed, and `total` counts every match, so "10 of 12" means two
    // matches were left out.
    if (const auto* several = std::get_if<AppResolver::Ambiguous>(&resolution)) {
        std::string text = "ambiguous " + std::to_string(several->candidates.size()) + " of " +
                           std::to_string(several->total) + ":";
        for (const AppResolver::Candidate& candidate : several->candidates) {
            text += " " + std::to_string(candidate.pid);
        }
        return text;
    }
    // A NoMatch whose flag is set means a title that might have fitted did not answer.
    return std::get<AppResolver::NoMatch>(resolution).unanswered ? "none, titles unread" : "none";
}

struct Case {
    const char* what;
    std::vector<RunningApp> apps;
    std::string identity;
    std::string expected;
};

void runCases(const std::vector<Case>& cases) {
    // Default services with no platform, and titles off, so these cases exercise only passes that
    // read no window.
    const Platform::Services noPlatform;
    for (const Case& c : cases) {
        EXPECT_EQ(describe(AppResolver::resolve(c.identity, false, c.apps, noPlatform)), c.expected)
            << c.what;
    }
}

TEST(AppResolverPasses, APureNumberIsAlwaysAPid) {
    // A trimmed string of ASCII digits is always taken as a pid, even when no app has it and an
    // app is named so; such cases give "none". Signs, inner blanks, non-ASCII digits and 30 digits
    // fail to parse and fall through to names. All blanks give "none".
    runCases({
        {"blanks around a pid", {app(7, "a.b", "A"), app(4242, "x.y", "X")}, " \t4242\n", "app 4242 by pid"},
        {"leading zeros", {app(42, "a.b", "A")}, "0042", "app 42 by pid"},
        {"pid 0, though an app is named so", {app(5, "a.b", "0")}, "0", "none"},
        {"a pid no app has, though an app is named so", {app(5, "a.b", "777")}, "777", "none"},
        {"past 32 bits but within 64: still a pid", {app(5, "a.b", "2147483648")}, "2147483648", "none"},
        {"largest pid", {app(2147483647, "a.b", "A")}, "2147483647", "app 2147483647 by pid"},
        {"a minus sign is no numeral", {app(5, "a.b", "-5")}, "-5", "app 5 by name"},
        {"30 digits do not parse: names",
         {app(5, "a.b", "123456789012345678901234567890")},
         "123456789012345678901234567890",
         "app 5 by name"},
        {"numerals outside ASCII do not parse: names",
         {app(42, "a.b", "A"), app(9, "c.d", "\xD9\xA4\xD9\xA2")},
         "\xD9\xA4\xD9\xA2",
         "app 9 by name"},
        {"a blank inside is no numeral", {app(12, "a.b", "1 2")}, "1 2", "app 12 by name"},
        {"empty", {app(5, "a.b", "A")}, " \n ", "none"},
    });
}

TEST(AppResolverPasses, BundleIdsThenNamesExactBeforeFolded) {
    // The order is exact bundle id, folded bundle id, exact name, then folded name. Folding drops
    // case and accents, and canonically equivalent forms count as exact. Regular apps win over
    // background ones, which still match by exact name and folded bundle id.
    runCases({
        {"exact bundle id beats folded matches of others",
         {app(10, "com.example.editor", "One"), app(11, "com.Example.Editor", "Two")},
         "com.Example.Editor",
         "app 11 by bundleId"},
        {"bundle id in another case",
         {app(10, "com.example.editor", "One")},
         "COM.EXAMPLE.EDITOR",
         "app 10 by bundleId"},
        {"bundle id beats a name equal to it",
         {app(1, "x.y", "local.notes"), app(2, "local.notes", "Notes")},
         "local.notes",
         "app 2 by bundleId"},
        {"exact name beats a folded one",
         {app(1, "a.a", "notes"), app(2, "b.b", "Notes")},
         "Notes",
         "app 2 by name"},
        {"name without its accent and case", {app(3, "a.a", "Caf\xC3\xA9")}, "CAFE", "app 3 by name"},
        {"name with a decomposed accent", {app(3, "a.a", "Caf\xC3\xA9")}, "cafe\xCC\x81", "app 3 by name"},
        {"exact means canonically equivalent",
         {app(4, "x.cafe", "CAF\xC3\x89"), app(5, "x.caf\xC3\xA9", "Other")},
         "x.cafe\xCC\x81",
         "app 5 by bundleId"},
        {"a regular app beats a background helper of the same name",
         {app(1, "a.helper", "Mail", false), app(2, "a.mail", "Mail")},
         "Mail",
         "app 2 by name"},
        {"background apps match by exact name", {app(1, "a.b", "Agent", false)}, "Agent", "app 1 by name"},
        {"background apps match by folded bundle id",
         {app(1, "Local.Agent", "X", false)},
         "local.agent",
         "app 1 by bundleId"},
    });
}

TEST(AppResolverTies, EqualMatchesGoFrontmostFirstThenShorterNameThenLowerPid) {
    // Candidates go frontmost first, then shorter name, then lower pid. "Straße" has 6 characters
    // against 7 for "Strasse", so pid 2 leads. Background apps are listed only when no regular app
    // matches. One bundle id on two apps is ambiguous.
    runCases({
        {"two regular apps of one name, frontmost first",
         {app(1, "a.a", "Notes"), app(2, "b.b", "Notes", true, true)},
         "Notes",
         "ambiguous 2 of 2: 2 1"},
        {"background apps only: all of them, lower pid first",
         {app(9, "a.a", "Agent", false), app(3, "b.b", "Agent", false)},
         "Agent",
         "ambiguous 2 of 2: 3 9"},
        {"regular ones only, when some are",
         {app(9, "a.a", "Agent", false), app(3, "b.b", "Agent"), app(4, "c.c", "Agent")},
         "Agent",
         "ambiguous 2 of 2: 3 4"},
        {"shorter name (in characters) before lower pid",
         {app(1, "a.a", "Strasse"), app(2, "b.b",
                                        "Stra\xC3\x9F"
                                        "e")},
         "STRASSE",
         "ambiguous 2 of 2: 2 1"},
        {"one bundle id twice",
         {app(8, "dup.app", "A"), app(6, "dup.app", "B")},
         "dup.app",
         "ambiguous 2 of 2: 6 8"},
    });
}

TEST(AppResolverTies, SubstringMatchesRankByStrengthAndBreakSmallTiesOnTheFrontmostApp) {
    // A stronger kind of match wins outright. Among two or three tied at the top, a frontmost one
    // is chosen. With four tied, the list holds every ranked match, frontmost first and weaker
    // ones last. Background apps and queries that fold to nothing never match by substring.
    runCases({
        {"prefix beats substring",
         {app(1, "x.chem", "Chemlab"), app(2, "x.notes", "Lab Notes")},
         "lab",
         "app 2 by substring"},
        {"two tied, one frontmost",
         {app(1, "x.a", "Lab One"), app(2, "x.b", "Lab Two", true, true)},
         "lab",
         "app 2 by substring"},
        {"three tied, one frontmost",
         {app(1, "x.a", "Lab One"), app(2, "x.b", "Lab Two"), app(3, "x.c", "Lab Six", true, true)},
         "lab",
         "app 3 by substring"},
        {"two tied, none frontmost",
         {app(1, "x.a", "Lab One"), app(2, "x.b", "Lab Two")},
         "lab",
         "ambiguous 2 of 2: 1 2"},
        {"four tied, one frontmost: every ranked match, weaker ones too",
         {app(1, "x.a", "Lab A"), app(2, "x.b", "Lab B"), app(3, "x.c", "Lab C"),
          app(4, "x.d", "Lab D", true, true), app(5, "x.e", "Chemlab")},
         "lab",
         "ambiguous 5 of 5: 4 1 2 3 5"},
        {"background apps never match by substring",
         {app(1, "x.helper", "Sync Helper", false), app(2, "x.mail", "Mail")},
         "helper",
         "none"},
        {"a query that folds to nothing matches nothing", {app(1, "x.a", "Caf\xC3\xA9")}, "\xCC\x81", "none"},
        {"nothing fits", {app(1, "x.a", "Mail")}, "calendar", "none"},
    });
}

TEST(AppResolverTies, CandidateListsStopAtTenAndCountEveryMatch) {
    std::vector<RunningApp> apps;
    for (std::int32_t pid = 101; pid <= 112; ++pid) {
        // Twelve regular apps share the name "Worker", with pids 101 to 112.
        apps.push_back(app(pid, "local.worker" + std::to_string(pid), "Worker"));
    }
    // Ties fall to lower pid, so 101–110 are listed and 111 and 112 are only counted.
    runCases({{"twelve of one name", apps, "Worker",
               "ambiguous 10 of 12: 101 102 103 104 105 106 107 108 109 110"}});
    // The advice names the counts only when fewer are listed than matched.
    EXPECT_EQ(ambiguityAdvice(10, 12), "12 apps matched; 10 are listed. Re-call with a pid (unambiguous), or "
                                       "a longer identity that matches only one.");
    EXPECT_EQ(ambiguityAdvice(2, 2),
              "Re-call with a pid (unambiguous), or a longer identity that matches only one.");
}

TEST(AppResolverStrength, FromComponentExactDownToSubstring) {
    const RunningApp code = app(1, "com.microsoft.VSCode", "Visual Studio Code");
    struct StrengthCase {
        std::string query;
        std::optional<MatchStrength> strength;
    };
    // "vscode" equals a bundle id component once case is ignored. "c" is a prefix of the component
    // "com". "l studio" starts inside a word, so it is a substring match only. "xcode" and the
    // empty query match nothing.
    const StrengthCase cases[] = {
        {"vscode", MatchStrength::componentExact},
        {"MICROSOFT", MatchStrength::componentExact},
        {"visual", MatchStrength::prefix}, // the name starts with it
        {"micro", MatchStrength::prefix},  // a component starts with it
        {"studio", MatchStrength::wordBoundary},
        {"c", MatchStrength::prefix}, // the component "com"
        {"tudio", MatchStrength::substring},
        {"l studio", MatchStrength::substring},
        {"xcode", std::nullopt},
        {"", std::nullopt},
    };
    for (const StrengthCase& c : cases) {
        EXPECT_EQ(AppResolver::strength(code, c.query), c.strength) << c.query;
    }
    const RunningApp cafe = app(2, "", "Le Caf\xC3\xA9-Cr\xC3\xA8me");
    // The hyphen is a word boundary, and accents fold away, so "creme" meets "Crème" at a word
    // start.
    EXPECT_EQ(AppResolver::strength(cafe, "creme"), MatchStrength::wordBoundary);
    EXPECT_EQ(AppResolver::strength(cafe, "LE CAFE"), MatchStrength::prefix);
}

TEST(AppResolverStrength, RankingOrdersByStrengthThenFrontmostThenNameLengthThenPid) {
    const std::vector<RunningApp> apps = {
        app(1, "x.one", "Chemlab"),            // substring
        app(2, "x.two", "Lab Notes"),          // prefix
        app(3, "x.three", "Big Lab"),          // word boundary
        app(4, "lab.four", "Four"),            // component exact
        app(5, "x.five", "Labs", false, true), // prefix, frontmost (background apps are ranked too)
        app(6, "x.six", "Lab Pad"),            // prefix, shorter than Lab Notes
        app(7, "x.seven", "Lab Pen"),          // prefix, as short: lower pid first
        app(8, "x.eight", "Mail"),             // no match
    };
    std::vector<std::pair<std::int32_t, MatchStrength>> order;
    // `ranked` yields (app, strength) pairs, best first, and leaves out apps with no match, such
    // as Mail.
    for (const auto& [ranked, strength] : AppResolver::ranked(apps, "LAB")) {
        order.emplace_back(ranked.pid, strength);
    }
    // Among the prefixes, frontmost 5 comes first. Then "Lab Pad" and "Lab Pen" (7 characters)
    // come before "Lab Notes" (9), and pid 6 comes before 7.
    const std::vector<std::pair<std::int32_t, MatchStrength>> expected = {
        {4, MatchStrength::componentExact}, {5, MatchStrength::prefix}, {6, MatchStrength::prefix},
        {7, MatchStrength::prefix},         {2, MatchStrength::prefix}, {3, MatchStrength::wordBoundary},
        {1, MatchStrength::substring},
    };
    EXPECT_EQ(order, expected);
}

// Apps of a simulated session with windows: the accessibility side gives titles, the window
// server says which apps have a window on screen.
class AppResolverWindows : public ::testing::Test {
protected:
    TestSupport::SimulatedAppBuilder session;
    // Declared after `session`, which it is built on; members are constructed in declaration
    // order.
    TestSupport::TestPlatform platform{session};
    std::vector<RunningApp> apps;

    // A running app with windows of these titles, shown on screen unless told otherwise.
    Platform::SimulatedNodeBuilder addApp(RunningApp running, std::vector<std::string> titles,
                                          bool onScreen = true) {
        const Platform::SimulatedNodeBuilder node = session.addApp(running.pid, running.name);
        for (std::string& title : titles) {
            node.add("AXWindow").title(std::move(title));
        }
        // One window-server entry per app, visible or not according to `onScreen`.
        platform.windowServer->addWindow(running.pid, onScreen);
        apps.push_back(std::move(running));
        return node;
    }

    // Titles are included unless a test turns them off.
    AppResolver::Resolution resolve(std::string_view identity, bool includeWindowTitle = true) {
        return AppResolver::resolve(identity, includeWindowTitle, apps, platform.services());
    }
};

TEST_F(AppResolverWindows, TitlesAreReadInWindowOrderWithoutEmptyOnesAndTimeoutsGoBackToTheDefault) {
    const auto mail = addApp(app(21, "x.mail", "Mail"), {"Inbox", "", "Drafts"});
    mail.add("AXWindow"); // no title at all
    // This title is an integer, not text, so it is left out of the titles below, like the untitled
    // window.
    mail.add("AXWindow").attribute("AXTitle", Platform::AXValue::ofInteger(3));
    using AppResolver::WindowPresence;
    EXPECT_EQ(AppResolver::windowTitles(session.ax(), 21), (std::vector<std::string>{"Inbox", "Drafts"}));
    EXPECT_EQ(AppResolver::findWindow(platform.services(), 21, "Drafts").presence, WindowPresence::present);
    // An empty title is expected to count as present.
    EXPECT_EQ(AppResolver::findWindow(platform.services(), 21, "").presence, WindowPresence::present);
    // The match here is exact: "drafts" does not find "Drafts".
    EXPECT_EQ(AppResolver::findWindow(platform.services(), 21, "drafts").presence, WindowPresence::absent);
    // A miss has read every window and lists their titles as windowTitles does.
    EXPECT_EQ(AppResolver::findWindow(platform.services(), 21, "drafts").titles,
              (std::vector<std::string>{"Inbox", "Drafts"}));
    EXPECT_TRUE(AppResolver::windowTitles(session.ax(), 999).empty());
    EXPECT_NE(AppResolver::findWindow(platform.services(), 999, "Inbox").presence, WindowPresence::present);
    // A window that does not answer may be any of them.
    session.ax().setLatency(mail.add("AXWindow").title("Outbox").id(), 1e6);
    EXPECT_EQ(AppResolver::windowTitles(session.ax(), 21), (std::vector<std::string>{"Inbox", "Drafts"}));
    EXPECT_EQ(AppResolver::findWindow(platform.services(), 21, "Drafts").presence, WindowPresence::present);
    // The title sought is not among those that answered, so the silent window might be it.
    EXPECT_EQ(AppResolver::findWindow(platform.services(), 21, "Outbox").presence,
              WindowPresence::unanswered);
    EXPECT_EQ(AppResolver::findWindow(platform.services(), 21, "Outbox").titles,
              (std::vector<std::string>{"Inbox", "Drafts"}));

    std::map<std::uint64_t, float> lastTimeout;
    for (const auto& call : session.ax().calls()) {
        if (call.call == Platform::SimulatedAccessibility::Call::setTimeout) {
            lastTimeout[call.handle] = call.timeout;
        } else {
            // Each read on a handle must come while that handle's last timeout is 2 s; a handle
            // with no timeout set reads as 0 here and fails.
            EXPECT_EQ(lastTimeout[call.handle], 2.0f) << "a read outside the 2 s timeout";
        }
    }
    for (const auto& [handle, timeout] : lastTimeout) {
        // Every handle must end with its timeout set back to 0.
        EXPECT_EQ(timeout, 0.0f) << "handle " << handle << " left with its timeout";
    }
}

TEST_F(AppResolverWindows, AWindowTitleMatchesAnyAppWithAWindowOnScreen) {
    addApp(app(31, "com.example.browser", "Browser"), {"Kestrio Issues \xE2\x80\x94 Tracker"});
    addApp(app(32, "x.helper", "Helper", false), {"R\xC3\xA9sum\xC3\xA9 draft"});
    addApp(app(33, "x.hidden", "Hidden"), {"Kestrio notes"}, false);
    // Title matching is a folded substring search, so case and the rest of the title do not
    // matter.
    EXPECT_EQ(describe(resolve("kestrio ISSUES")), "app 31 by windowTitle");
    EXPECT_EQ(describe(resolve("resume")), "app 32 by windowTitle"); // background apps too
    // App 33's only window is not on screen, so its title is not considered.
    EXPECT_EQ(describe(resolve("kestrio notes")), "none");           // no window on screen
    EXPECT_EQ(describe(resolve("kestrio issues", false)), "none");
    // "Browser" is both a name and part of a title; the name pass wins.
    EXPECT_EQ(describe(resolve("browser")), "app 31 by name"); // names come first
    EXPECT_EQ(
        AppResolver::windowTitleMatchWarning("Browser"),
        "Matched Browser only because one of its windows contains that text \xE2\x80\x94 a browser tab or "
        "document title can contain anything. If that is the wrong app, re-call with its name, bundle id, or "
        "pid.");
    // With the window list failing, no app counts as on screen, and no title matches.
    platform.windowServer->failWindowList();
    EXPECT_EQ(describe(resolve("kestrio issues")), "none");
}

TEST_F(AppResolverWindows, SeveralTitleMatchesKeepListOrderAndEveryTitle) {
    // Twelve apps are added from pid 50 down to 39, with pid 45 frontmost.
    for (std::int32_t pid = 50; pid > 38; --pid) {
        addApp(app(pid, "x.app" + std::to_string(pid), "App " + std::to_string(pid), true, pid == 45),
               {"Report " + std::to_string(pid), "Other"});
    }
    const auto resolution = resolve("report");
    // Title matches keep the app list order: frontmost 45 is not moved forward, and lower pid is
    // not preferred.
    EXPECT_EQ(describe(resolution), "ambiguous 10 of 12: 50 49 48 47 46 45 44 43 42 41");
    const auto& candidates = std::get<AppResolver::Ambiguous>(resolution).candidates;
    // A candidate carries every title of its app, including the unmatched "Other".
    EXPECT_EQ(candidates[9], (AppResolver::Candidate{41, "App 41", "x.app41", {"Report 41", "Other"}}));
}

TEST_F(AppResolverWindows, CandidatesCarryTitlesForTheFirstEightOnlyWhenTitlesAreAsked) {
    for (std::int32_t pid = 60; pid < 70; ++pid) {
        addApp(app(pid, "x.app" + std::to_string(pid), "Tool"), {"Window " + std::to_string(pid)});
    }
    const auto withTitles = std::get<AppResolver::Ambiguous>(resolve("Tool"));
    ASSERT_EQ(withTitles.candidates.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        const std::vector<std::string> expected =
            i < 8 ? std::vector<std::string>{"Window " + std::to_string(60 + i)} : std::vector<std::string>{};
        EXPECT_EQ(withTitles.candidates[i].windowTitles, expected) << i;
    }
    const auto withoutTitles = std::get<AppResolver::Ambiguous>(resolve("Tool", false));
    for (const AppResolver::Candidate& candidate : withoutTitles.candidates) {
        EXPECT_TRUE(candidate.windowTitles.empty());
    }
}

TEST_F(AppResolverWindows, TheTitlePassStartsNoAppOnceTenSecondsHavePassed) {
    // Each title read takes 1.9 s: the sixth app starts at 9.5 s and is finished, the seventh would
    // start at 11.4 s and is not read.
    for (std::int32_t pid = 71; pid <= 77; ++pid) {
        const auto node =
            addApp(app(pid, "x.app" + std::to_string(pid), "App"), {"Doc " + std::to_string(pid)});
        // Only the first window of each app is slowed.
        session.ax().setLatency(session.ax().children(node.id()).front(), 1.9);
    }
    const double start = session.clock().monotonicNow();
    EXPECT_EQ(describe(resolve("doc 76")), "app 76 by windowTitle");
    // 6 × 1.9 = 11.4 s: exactly six apps were read. The budget stops only the starting of an app,
    // not one already begun.
    EXPECT_NEAR(session.clock().monotonicNow() - start, 6 * 1.9, 1e-9);
    // App 77 is never read, so its match is unknown and the flag is set.
    EXPECT_EQ(describe(resolve("doc 77")), "none, titles unread");
}

TEST_F(AppResolverWindows, ANoMatchSaysWhenATitleThatMightHaveFittedDidNotAnswer) {
    const auto mail = addApp(app(21, "x.mail", "Mail"), {"Inbox"});
    const auto notes = addApp(app(22, "x.notes", "Notes"), {"Shopping"});
    EXPECT_EQ(describe(resolve("untitled")), "none");
    session.ax().setLatency(mail.add("AXWindow").title("Untitled").id(), 1e6);
    EXPECT_EQ(describe(resolve("untitled")), "none, titles unread");
    // A title that answered still fits, and passes that read no titles rule out alone.
    EXPECT_EQ(describe(resolve("shopping")), "app 22 by windowTitle");
    // With titles off, no title went unread, so the flag stays clear.
    EXPECT_EQ(describe(resolve("untitled", false)), "none");
    // "999" is a pid, which no title pass follows, so nothing went unread.
    EXPECT_EQ(describe(resolve("999")), "none");
    // A window list that does not answer leaves every title of the app unread.
    session.ax().setLatency(notes.id(), 1e6);
    EXPECT_EQ(describe(resolve("shopping")), "none, titles unread");
}

TEST_F(AppResolverWindows, AHungWindowCostsTheReadTimeoutAndIsSkipped) {
    const auto node = addApp(app(81, "x.slow", "Slow"), {"Stuck", "Second"});
    // The first window takes 30 s, far beyond the 2 s read timeout.
    session.ax().setLatency(session.ax().children(node.id()).front(), 30);
    const double start = session.clock().monotonicNow();
    EXPECT_EQ(AppResolver::windowTitles(session.ax(), 81), std::vector<std::string>{"Second"});
    // Elapsed time is exactly the 2 s timeout: the hung window was abandoned then, and the second
    // read cost nothing more.
    EXPECT_NEAR(session.clock().monotonicNow() - start, 2.0, 1e-9);
}

} // namespace
} // namespace kestrio
