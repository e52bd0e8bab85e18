/*
 * Exercises AppTerminator, which turns an app identity and an optional signal text into signals
 * sent to a process and a JSON report. The fixture joins a simulated app session, a fake process
 * table that records every delivery, and test platform services whose process control is that
 * fake, all on one virtual clock. Identity and signal errors are answered without sending anything
 * or spending time. A named signal is sent once and waited on; with no signal the terminator
 * escalates through hang-up, terminate and kill. Deliveries carry the process start time, which
 * keeps a signal from reaching a later process that reuses the pid.
 */
#include "AXKit/ToolKit/AppTerminator.h"
#include "Support/FakeProcessControl.h"
#include "Support/SimulatedAppBuilder.h"
#include "Support/TestPlatform.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace kestrio {
namespace {

using Reaction = TestSupport::FakeProcessControl::Reaction;
using Delivery = TestSupport::FakeProcessControl::Delivery;

// Standard POSIX numbers for SIGHUP, SIGTERM and SIGKILL, used to check what was delivered.
constexpr int hup = 1;
constexpr int term = 15;
constexpr int sigkill = 9;
// The pid the fake process control treats as the server's own.
constexpr std::int32_t serverPid = 99;

// Expected advice texts, compared word for word with the answers.
const std::string unknownSignalAdvice =
    "Use SIGHUP/SIGINT/SIGQUIT/SIGTERM/SIGKILL or a number 1-31. Signal 0 only "
    "probes existence \xE2\x80\x94 use list_running_apps to check liveness.";
const std::string killFailedAdvice =
    "\"Operation not permitted\" means the process belongs to another user or is "
    "SIP-protected; this server cannot signal it.";
// The closing advice of every ambiguity answer; with more matches than are listed, a count
// sentence goes in front of it.
const std::string ambiguityBase =
    "Re-call with a pid (unambiguous), or a longer identity that matches only one.";

// A session with running apps and simulated processes on one virtual clock.
class AppTerminatorTest : public ::testing::Test {
protected:
    TestSupport::SimulatedAppBuilder session;
    // Members are built in declaration order: the fake processes need the session's clock, and the
    // terminator, built last but one, copies the platform services and swaps in that fake.
    std::shared_ptr<TestSupport::FakeProcessControl> processes =
        std::make_shared<TestSupport::FakeProcessControl>(session.sharedClock(), serverPid);
    TestSupport::TestPlatform platform{session};
    AppTerminator terminator{[this] {
        Platform::Services services = platform.services();
        services.processControl = processes;
        return services;
    }()};
    double start = session.clock().monotonicNow();

    // Resets start for each call, so elapsed() measures only that call's virtual time.
    Json::Value kill(std::optional<std::string> identity, std::optional<std::string> signal = std::nullopt) {
        start = session.clock().monotonicNow();
        return terminator.terminate(identity, signal);
    }
    double elapsed() const { return session.clock().monotonicNow() - start; }
};

TEST_F(AppTerminatorTest, ArgumentAndIdentityErrorsSignalNothing) {
    processes->start(123);
    processes->start(4000);
    // Pid 4000 has exited, so it stands for a process that is no longer running.
    processes->exit(4000);
    platform.workspace->addApp(300, "local.editor", "Editor");
    platform.workspace->addApp(301, "local.editor.two", "Editor");
    struct Case {
        std::optional<std::string> identity;
        std::optional<std::string> signal;
        Json::Value expected;
    };
    const auto failure = [](const char* error) { return Json::Value{{"success", false}, {"error", error}}; };
    const auto with = [](Json::Value result, const char* key, Json::Value value) {
        result[key] = std::move(value);
        return result;
    };
    const auto unknownSignal = [&](const char* text) {
        return with(with(failure("unknown_signal"), "signal", text), "howToFix", unknownSignalAdvice);
    };
    // Identity is checked first: an absent or blank identity, and a pid of zero, fail before any
    // signal text is read.
    const Case cases[] = {
        {std::nullopt, std::nullopt, failure("missing_identity")},
        {" \t\n", "TERM", failure("missing_identity")},
        {"0", std::nullopt, with(failure("invalid_pid"), "identity", "0")},
        {"000", "TERM", with(failure("invalid_pid"), "identity", "000")},
        // A blank in front makes it a name, so pid 123 is not meant.
        {" 123", "TERM", with(failure("no_match"), "identity", " 123")},
        {"2147483648", std::nullopt, with(failure("no_match"), "identity", "2147483648")},
        {"Calendar", std::nullopt, with(failure("no_match"), "identity", "Calendar")},
        // The server's own pid comes before the signal is read.
        {"99", "bogus",
         with(with(failure("cannot_kill_self"), "pid", serverPid), "howToFix",
              "This pid is the Kestrio server itself. To restart it, run: launchctl kickstart -k "
              "gui/$UID/local.kestrio.host.user")},
        {"123", "SIGUSR1", unknownSignal("SIGUSR1")},
        {"123", "0", unknownSignal("0")},
        {"123", "32", unknownSignal("32")},
        {"123", " 9", unknownSignal(" 9")},
        {"123", "-1", unknownSignal("-1")},
        {"123", "SIG", unknownSignal("SIG")},
        // A rejected signal is reported before the process is found gone.
        {"4000", "nope", unknownSignal("nope")},
        {"4000", "TERM", Json::Value{{"success", true}, {"pid", 4000}, {"note", "not running"}}},
        {"4000", std::nullopt, Json::Value{{"success", true}, {"pid", 4000}, {"note", "not running"}}},
        {"Editor", "KILL",
         with(
             with(with(failure("ambiguous"), "matched", 2), "candidates",
                  Json::Value::array({{{"pid", 300}, {"name", "Editor"}, {"bundleId", "local.editor"}},
                                      {{"pid", 301}, {"name", "Editor"}, {"bundleId", "local.editor.two"}}})),
             "howToFix", ambiguityBase)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kill(c.identity, c.signal), c.expected) << c.identity.value_or("(absent)");
        // None of these answers spends any virtual time, so no liveness wait starts.
        EXPECT_EQ(elapsed(), 0.0);
    }
    EXPECT_TRUE(processes->deliveries().empty());
    // No delivery is recorded and pid 123 still runs, so the rejected calls never reached a
    // process.
    EXPECT_TRUE(processes->isRunning(123));
}

TEST_F(AppTerminatorTest, AnAmbiguousNameListsTenCandidatesAndCountsThemAll) {
    for (std::int32_t pid = 201; pid <= 212; ++pid) {
        processes->start(pid);
        platform.workspace->addApp(pid, "local.worker" + std::to_string(pid), "Worker");
    }
    // The lower-case identity still matches all twelve apps.
    const Json::Value result = kill("worker");
    EXPECT_EQ(result["matched"], 12);
    ASSERT_EQ(result["candidates"].size(), 10u);
    // Only the first ten candidates are listed, in pid order, so the tenth is pid 210, while
    // matched counts all twelve.
    EXPECT_EQ(result["candidates"][9],
              (Json::Value{{"pid", 210}, {"name", "Worker"}, {"bundleId", "local.worker210"}}));
    EXPECT_EQ(result["howToFix"], "12 apps matched; 10 are listed. " + ambiguityBase);
    EXPECT_TRUE(processes->deliveries().empty());
}

TEST_F(AppTerminatorTest, OneSignalIsSentAloneAndWaitedForUpToASecondAndAHalf) {
    struct Case {
        const char* signal;
        int number;
        Reaction reaction;
        bool stillRunning;
        double elapsed;
    };
    // Signal text is echoed as given. An immediate exit takes no time; an exit at 0.35 s is seen
    // at 0.4 s; an ignored signal is waited on for 1.5 s and then reported still running, with
    // success false.
    const Case cases[] = {
        {"TERM", term, Reaction::exitNow(), false, 0.0},  {"kill", sigkill, Reaction::exitNow(), false, 0.0},
        {"SigHup", hup, Reaction::exitNow(), false, 0.0}, {"15", term, Reaction::exitNow(), false, 0.0},
        {"+2", 2, Reaction::exitNow(), false, 0.0},       {"10", 10, Reaction::exitAfter(0.35), false, 0.4},
        {"SIGTERM", term, Reaction::ignore(), true, 1.5},
    };
    std::int32_t pid = 1000;
    for (const Case& c : cases) {
        ++pid;
        // The start time from start() identifies this process, and every delivery to it has to
        // carry it.
        const std::uint64_t startTime = processes->start(pid, {{c.number, c.reaction}});
        const std::size_t sentBefore = processes->deliveries().size();
        const Json::Value expected = {{"success", !c.stillRunning},
                                      {"pid", pid},
                                      {"signal", c.signal},
                                      {"stillRunning", c.stillRunning}};
        EXPECT_EQ(kill(std::to_string(pid), c.signal), expected) << c.signal;
        EXPECT_NEAR(elapsed(), c.elapsed, 1e-9) << c.signal;
        ASSERT_EQ(processes->deliveries().size(), sentBefore + 1) << c.signal;
        // Exactly one delivery, with the parsed number, sent at the moment the call began.
        EXPECT_EQ(processes->deliveries().back(), (Delivery{pid, startTime, c.number, start})) << c.signal;
    }
}

TEST_F(AppTerminatorTest, EscalationGoesFromHangUpToTerminateToKillTwoSecondsApart) {
    struct Case {
        const char* what;
        std::map<int, Reaction> reactions;
        Json::Value expected; // without "pid"
        std::vector<int> signals;
        double elapsed;
    };
    // An empty signal text means escalation: SIGHUP at 0 s, SIGTERM at 2 s, SIGKILL at 4 s, then a
    // wait up to 6 s. Worked example: SIGTERM at 2 s with a 1.25 s exit ends at 3.25 s and is seen
    // at 3.3 s.
    const Case cases[] = {
        {"ends on SIGHUP", {}, {{"success", true}, {"terminatedWith", "SIGHUP"}}, {hup}, 0.0},
        {"ignores SIGHUP, ends on SIGTERM",
         {{hup, Reaction::ignore()}},
         {{"success", true}, {"terminatedWith", "SIGTERM"}},
         {hup, term},
         2.0},
        {"takes a while over SIGTERM",
         {{hup, Reaction::ignore()}, {term, Reaction::exitAfter(1.25)}},
         {{"success", true}, {"terminatedWith", "SIGTERM"}},
         {hup, term},
         3.3},
        {"ends only on SIGKILL",
         {{hup, Reaction::ignore()}, {term, Reaction::ignore()}},
         {{"success", true}, {"terminatedWith", "SIGKILL"}},
         {hup, term, sigkill},
         4.0},
        {"survives everything",
         {{hup, Reaction::ignore()}, {term, Reaction::ignore()}, {sigkill, Reaction::ignore()}},
         {{"success", false}, {"stillRunning", true}},
         {hup, term, sigkill},
         6.0},
    };
    std::int32_t pid = 2000;
    for (const Case& c : cases) {
        ++pid;
        const std::uint64_t startTime = processes->start(pid, c.reactions);
        const std::size_t sentBefore = processes->deliveries().size();
        Json::Value expected = c.expected;
        expected["pid"] = pid;
        // Unlike parseSignal, which rejects "", terminate treats an empty signal like an absent
        // one.
        EXPECT_EQ(kill(std::to_string(pid), ""), expected) << c.what;
        EXPECT_NEAR(elapsed(), c.elapsed, 1e-9) << c.what;
        const std::vector<Delivery> sent(processes->deliveries().begin() +
                                             static_cast<std::ptrdiff_t>(sentBefore),
                                         processes->deliveries().end());
        ASSERT_EQ(sent.size(), c.signals.size()) << c.what;
        for (std::size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].signal, c.signals[i]) << c.what;
            EXPECT_EQ(sent[i].startTime, startTime) << c.what;
            // Signal i goes out at 2·i seconds after the call, each to the same start time.
            EXPECT_NEAR(sent[i].time - start, 2.0 * static_cast<double>(i), 1e-9) << c.what;
        }
    }
}

TEST_F(AppTerminatorTest, SignalsThatCannotBeSentAreReportedWithTheSystemsReason) {
    // Refused signals come back with the system's reason text and are not recorded as deliveries.
    processes->start(3001, {{term, Reaction::refuse()}, {hup, Reaction::refuse()}});
    const auto killFailed = [&](std::int32_t pid, const char* signal, const char* reason) {
        return Json::Value{{"success", false}, {"error", "kill_failed"}, {"pid", pid},
                           {"signal", signal}, {"reason", reason},       {"howToFix", killFailedAdvice}};
    };
    EXPECT_EQ(kill("3001", "term"), killFailed(3001, "term", "Operation not permitted"));
    // With no signal the first escalation step, SIGHUP, is the one that fails and is named.
    EXPECT_EQ(kill("3001"), killFailed(3001, "SIGHUP", "Operation not permitted"));
    processes->start(3002);
    // Pinning the process fails with EMFILE before any signal is sent, and the answer carries that
    // error's text.
    processes->failPinning(EMFILE);
    EXPECT_EQ(kill("3002"), killFailed(3002, "SIGHUP", "Too many open files"));
    EXPECT_TRUE(processes->deliveries().empty());
    // elapsed() here covers only the last call, which also failed without waiting.
    EXPECT_EQ(elapsed(), 0.0);
}

TEST_F(AppTerminatorTest, AProcessThatGaveUpItsPidIsNotRunningAndItsSuccessorGetsNoSignal) {
    // Each ignores the signals, yet ends 0.45 s after the first one, and a new process takes its pid
    // at once; the next liveness test finds the pinned process gone.
    struct Case {
        std::int32_t pid;
        std::optional<std::string> signal;
        Json::Value expected; // without "pid"
    };
    const Case cases[] = {
        {4001, "TERM", {{"success", true}, {"signal", "TERM"}, {"stillRunning", false}}},
        {4002, std::nullopt, {{"success", true}, {"terminatedWith", "SIGHUP"}}},
    };
    for (const Case& c : cases) {
        const std::uint64_t first =
            processes->start(c.pid, {{hup, Reaction::ignore()}, {term, Reaction::ignore()}});
        // At 0.45 s a new process starts under the same pid, which ends the pinned one.
        session.clock().scheduleAfter(0.45, [this, pid = c.pid] { processes->start(pid); });
        const std::size_t sentBefore = processes->deliveries().size();
        Json::Value expected = c.expected;
        expected["pid"] = c.pid;
        EXPECT_EQ(kill(std::to_string(c.pid), c.signal), expected);
        // The liveness check at 0.5 s finds the pinned process gone, so the TERM case reports it
        // not running and escalation stops after SIGHUP before the 2 s mark.
        EXPECT_NEAR(elapsed(), 0.5, 1e-9);
        EXPECT_TRUE(processes->isRunning(c.pid));
        ASSERT_EQ(processes->deliveries().size(), sentBefore + 1);
        // The only delivery has the first process's start time; the successor, still running, got
        // nothing.
        EXPECT_EQ(processes->deliveries().back().startTime, first);
    }
}

TEST_F(AppTerminatorTest, NamesBundleIdsAndWindowTitlesResolveToTheAppsPid) {
    platform.workspace->addApp(501, "local.mail", "Mail");
    platform.workspace->addApp(502, "local.browser", "Browser", true, true);
    // The window title gives the third identity, which matches part of the title in another case.
    session.addApp(502, "Browser").add("AXWindow").title("Kestrio Issues \xE2\x80\x94 Tracker");
    platform.windowServer->addWindow(502);
    struct Case {
        const char* identity;
        std::int32_t pid;
    };
    // Names match in any case, bundle ids match as written, and a lower-case piece of a window
    // title finds its app.
    for (const Case& c : {Case{"MAIL", 501}, Case{"local.browser", 502}, Case{"kestrio issues", 502}}) {
        processes->start(c.pid);
        EXPECT_EQ(
            kill(c.identity, "TERM"),
            (Json::Value{{"success", true}, {"pid", c.pid}, {"signal", "TERM"}, {"stillRunning", false}}))
            << c.identity;
        EXPECT_EQ(processes->deliveries().back().pid, c.pid) << c.identity;
    }
}

TEST(AppTerminatorSignals, NamesInAnyCaseAndNumbersFromOneToThirtyOne) {
    struct Case {
        const char* text;
        std::optional<int> signal;
    };
    // Names are accepted in any case, with or without the SIG prefix, and numbers from 1 to 31
    // with an optional plus and leading zeros; zero, anything past 31, signs other than one plus,
    // spaces, decimals, non-ASCII digits and unknown names give no signal.
    const Case cases[] = {
        {"SIGHUP", 1},
        {"hup", 1},
        {"SigInt", 2},
        {"QUIT", 3},
        {"sigkill", 9},
        {"Term", 15},
        {"1", 1},
        {"31", 31},
        {"+7", 7},
        {"010", 10},
        {"0", {}},
        {"32", {}},
        {"-9", {}},
        {"+-9", {}},
        {"99999999999", {}},
        {"", {}},
        {"SIGUSR1", {}},
        {"SIG TERM", {}},
        {"TERM ", {}},
        {"\xD9\xA9", {}}, // Arabic-Indic 9
        {"9.0", {}},
        {"\xC5\xBFigterm", 15}, // long s upper-cases to S
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppTerminator::parseSignal(c.text), c.signal) << c.text;
    }
}

} // namespace
} // namespace kestrio
