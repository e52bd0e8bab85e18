/*
 * Tests DeferringTool, the wrapper that runs an input tool only once the user has been idle for
 * the configured minimum and the shared input gate is taken, and otherwise answers with a
 * user_busy or input_busy refusal. Desk builds every dependency on a fake clock. The wrapper
 * pauses 0.15 s of virtual time between tries, so expected waits are exact multiples of 150 ms.
 * After a wait the wrapper adds a "deferred" note to JSON object results; it can also restore the
 * pointer and the frontmost app, and it hands a batch whatever remains of its timeout.
 */
#include "HostKit/ActivityConfigStore.h"
#include "HostKit/DebugLog.h"
#include "HostKit/DeferringTool.h"
#include "HostKit/SerialQueue.h"
#include "KestrioMCPCore/ToolKit/ToolContext.h"
#include "KestrioMCPCore/ToolKit/ToolTimeout.h"
#include "KestrioMCPCore/Tools/BatchTool.h"
#include "Platform/Posix/PosixFileSystem.h"
#include "Platform/Posix/PosixUserFolders.h"
#include "Platform/Simulated/FakeClock.h"
#include "Support/FakeAppActivation.h"
#include "Support/FakePointer.h"
#include "Support/FakeTimerScheduler.h"
#include "Support/FakeWindowServer.h"
#include "Support/ScriptedClock.h"
#include "Support/ScriptedHuman.h"
#include "Support/ScriptedTool.h"
#include "Support/TemporaryFolder.h"
#include "Support/TestPlatform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <future>
#include <limits>

namespace kestrio {
namespace {

using Platform::EventType::leftMouseDown;
using TestSupport::ScriptedTool;

// Used as a gate hold, schedules no release, so the gate stays taken for the rest of the case.
constexpr double never = std::numeric_limits<double>::infinity();
// Its "/" comes back escaped as "\/" whenever the wrapper re-serializes the answer to add its
// note.
constexpr const char* innerAnswer = R"({"ok":true,"path":"/tmp"})";

// A parse failure is reported together with the text and yields an empty object, so later lookups
// fail their comparisons instead of throwing.
Json::Value parsedObject(const std::string& text) {
    auto value = Json::parseContainer(text);
    EXPECT_TRUE(value) << text;
    return value.value_or(Json::Value::object());
}

// Every wrapper dependency as the host builds it, over a scripted human on virtual time: the monitor
// reads the idle times the human leaves on the window server, the settings live in a temporary folder.
// Virtual time starts at 100 s, so waits measured from a fresh desk come out the same in every run.
struct Desk {
    std::shared_ptr<Platform::FakeClock> clock = std::make_shared<Platform::FakeClock>(100.0);
    std::shared_ptr<TestSupport::FakeWindowServer> windowServer =
        std::make_shared<TestSupport::FakeWindowServer>(clock);
    std::shared_ptr<TestSupport::ScriptedHuman> human =
        std::make_shared<TestSupport::ScriptedHuman>(clock, windowServer);
    // Reads idle times from the window server, where the scripted human's input lands.
    std::shared_ptr<ActivityMonitor> monitor = std::make_shared<ActivityMonitor>(windowServer, clock);
    std::shared_ptr<TestSupport::FakePointer> pointer =
        std::make_shared<TestSupport::FakePointer>(Platform::Point{100, 100});
    std::shared_ptr<TestSupport::FakeAppActivation> activation =
        std::make_shared<TestSupport::FakeAppActivation>();
    std::shared_ptr<GlobalInputGate> gate = std::make_shared<GlobalInputGate>();
    std::shared_ptr<TestSupport::FakeTimerScheduler> timers =
        std::make_shared<TestSupport::FakeTimerScheduler>(clock);
    TestSupport::TemporaryFolder folder;
    // Must stay declared after folder, because it is initialized by reading a file inside that
    // folder.
    std::shared_ptr<ActivityConfigStore> settings = loadSettings();

    // A given clock replaces only the wrapper's own clock, so its pauses can be scripted while the
    // gate release and the human still run on the shared fake clock.
    DeferringTool::Hooks hooks(std::shared_ptr<Platform::Clock> hookClock = nullptr) const {
        DeferringTool::Hooks hooks = DeferringTool::defaultHooks(
            {monitor, settings, pointer, activation, gate, clock, timers}, /*pollInterval=*/0.15);
        if (hookClock) {
            hooks.clock = std::move(hookClock);
        }
        return hooks;
    }
    std::shared_ptr<DeferringTool> wrap(ToolPtr inner, InterruptionProfile profile = {}) const {
        return std::make_shared<DeferringTool>(std::move(inner), profile, hooks());
    }
    // The settings as the host finds them at start (a store reading its file, without the cost of a
    // synced write for every case).
    std::shared_ptr<ActivityConfigStore>
    loadSettings(const ActivityConfig& config = ActivityConfig::disabled) const {
        // Writes the config first, so the new store starts from it as the host's store would start
        // from its file.
        const std::string path = folder / "activity-config.json";
        std::ofstream(path) << config.jsonString();
        return std::make_shared<ActivityConfigStore>(
            std::make_shared<Platform::PosixFileSystem>(), Platform::PosixUserFolders(folder.path(), {}, {}),
            std::make_shared<DebugLog>(DebugLog::Options{false, {}, {}, {}, ""},
                                       std::make_shared<Platform::PosixFileSystem>(), clock),
            path);
    }
    // Before wrapping: a wrapper reads the store it was made with.
    void configure(const ActivityConfig& config) { settings = loadSettings(config); }
    void configure(std::int64_t minIdle, std::int64_t budget = 60,
                   OnDeferTimeout onTimeout = OnDeferTimeout::reportBusy, bool deferFocusTools = false) {
        // The fields go in this order: minimum idle and budget in seconds, what to do when the
        // budget runs out, and whether focus tools defer.
        configure({minIdle, budget, onTimeout, deferFocusTools});
    }
    // Taken by "another connection" now, released at that virtual time from now (never: at the end).
    void holdGateFor(double seconds) {
        ASSERT_TRUE(gate->tryAcquire());
        if (std::isfinite(seconds)) {
            // The release fires only once virtual time passes that point, which happens during the
            // wrapper's own pauses.
            clock->scheduleAfter(seconds, [gate = gate] { gate->release(); });
        }
    }
    bool gateIsFree() const {
        // Probes by taking the gate and giving it back at once, so the probe leaves the state as
        // it found it.
        if (!gate->tryAcquire()) {
            return false;
        }
        gate->release();
        return true;
    }
};

class DeferringToolTest : public ::testing::Test, protected Desk {};

TEST_F(DeferringToolTest, ShowsTheInnerToolsNameAndSchema) {
    const auto inner = std::make_shared<ScriptedTool>("click_point", std::vector<std::string>{"x", "y"},
                                                      [](const Json::Value&) { return ""; });
    const auto wrapped = wrap(inner);
    EXPECT_EQ(wrapped->name(), "click_point");
    // The descriptor is passed through unchanged, so clients see the inner tool's schema.
    EXPECT_EQ(wrapped->descriptor(), inner->descriptor());
}

TEST(GlobalInputGate, IsHeldOnceAndFreedFromAnyThread) {
    GlobalInputGate gate;
    EXPECT_TRUE(gate.tryAcquire());
    // The gate is not reentrant: a second acquire fails even on the thread that holds it.
    EXPECT_FALSE(gate.tryAcquire());
    // A release works from a thread other than the one that acquired the gate.
    std::thread([&] { gate.release(); }).join();
    EXPECT_TRUE(gate.tryAcquire());
}

struct DeferralCase {
    const char* name = "";
    ActivityConfig settings = {};
    DeferMode mode = DeferMode::always;
    // The human: last input this long before the call (nothing: away for long) ...
    std::optional<double> lastInputAgo = {};
    // ... or typing every second from the call's start for this long.
    std::optional<double> typingFor = {};
    std::optional<double> gateHeldFor = {}; // by another connection, from the call's start
    std::optional<double> timeout = {};
    // Expected: the refusal's "error", or empty when the inner tool ran.
    std::string error = {};
    // Counts 0.15 s pauses. With 4.75 s idle against a 5 s minimum, two pauses are needed, giving
    // 300. A 2 s budget runs out after fourteen pauses, giving 2100. A 1 s timeout, or a gate
    // freed after 1 s, takes seven, giving 1050. The 15 s gate window is exactly one hundred
    // pauses.
    std::int64_t waitedMs = 0;
    // When the inner tool ran: "executedWhileBusy" of the note, or nothing when no note is expected.
    std::optional<bool> executedWhileBusy = {};
};

// A minimum idle of 0 turns off the idle wait, leaving only the gate.
constexpr ActivityConfig off{0, 60, OnDeferTimeout::reportBusy, false};
constexpr ActivityConfig fiveSeconds{5, 60, OnDeferTimeout::reportBusy, false};

// A timeout of zero or less refuses at once: user_busy when the user is busy, and otherwise
// input_busy even with the gate free. A gate freed at 0.1 s is still refused when the first pause,
// 150 ms, has already used up the 0.15 s timeout. In the last case, the 29850 ms are 99 pauses
// (14850 ms) spent waiting for the user, followed by the full 15000 ms window at the gate.
const DeferralCase deferralCases[] = {
    {.name = "deferral off: no idle wait", .settings = off, .typingFor = 100},
    {.name = "focus tool not deferred by default",
     .settings = fiveSeconds,
     .mode = DeferMode::focusTool,
     .typingFor = 100},
    {.name = "focus tool deferred when asked",
     .settings = {5, 60, OnDeferTimeout::reportBusy, true},
     .mode = DeferMode::focusTool,
     .lastInputAgo = 4.75,
     .waitedMs = 300,
     .executedWhileBusy = false},
    {.name = "idle user: runs at once", .settings = fiveSeconds},
    {.name = "two pauses for the user, then runs",
     .settings = fiveSeconds,
     .lastInputAgo = 4.75,
     .waitedMs = 300,
     .executedWhileBusy = false},
    {.name = "busy, reportBusy, budget 0: refused at once",
     .settings = {5, 0, OnDeferTimeout::reportBusy, false},
     .typingFor = 100,
     .error = "user_busy",
     .waitedMs = 0},
    {.name = "busy past the budget: refused",
     .settings = {5, 2, OnDeferTimeout::reportBusy, false},
     .typingFor = 100,
     .error = "user_busy",
     .waitedMs = 2100},
    {.name = "busy past the budget: executeAnyway runs",
     .settings = {5, 2, OnDeferTimeout::executeAnyway, false},
     .typingFor = 100,
     .waitedMs = 2100,
     .executedWhileBusy = true},
    {.name = "busy, executeAnyway, budget 0: runs without a pause",
     .settings = {5, 0, OnDeferTimeout::executeAnyway, false},
     .typingFor = 100,
     .waitedMs = 0,
     .executedWhileBusy = true},
    {.name = "timeout 0, user busy first",
     .settings = fiveSeconds,
     .typingFor = 100,
     .timeout = 0.0,
     .error = "user_busy"},
    {.name = "timeout 0, user idle", .settings = fiveSeconds, .timeout = 0.0, .error = "input_busy"},
    {.name = "negative timeout, deferral off", .settings = off, .timeout = -3.0, .error = "input_busy"},
    {.name = "timeout passes while the user is busy",
     .settings = fiveSeconds,
     .typingFor = 100,
     .timeout = 1.0,
     .error = "user_busy",
     .waitedMs = 1050},
    {.name = "gate held: input_busy after 15 s",
     .settings = off,
     .gateHeldFor = never,
     .error = "input_busy",
     .waitedMs = 15000},
    {.name = "gate freed after a second: runs",
     .settings = off,
     .gateHeldFor = 1.0,
     .waitedMs = 1050,
     .executedWhileBusy = false},
    {.name = "timeout passes while the gate is busy",
     .settings = off,
     .gateHeldFor = never,
     .timeout = 2.0,
     .error = "input_busy",
     .waitedMs = 2100},
    {.name = "timeout passed when the gate is finally taken",
     .settings = off,
     .gateHeldFor = 0.1,
     .timeout = 0.15,
     .error = "input_busy",
     .waitedMs = 150},
    // The user types until 10 s and is idle enough from 15 s: the gate window runs from the last busy
    // pass, not from the start.
    {.name = "gate window counts from the last busy pass",
     .settings = fiveSeconds,
     .typingFor = 10,
     .gateHeldFor = never,
     .error = "input_busy",
     .waitedMs = 29850},
};

TEST(DeferringTool, WaitsForTheUserAndTheGateAsTheSettingsSay) {
    for (const DeferralCase& c : deferralCases) {
        SCOPED_TRACE(c.name);
        // A fresh desk per case restarts virtual time at 100 s, with a fresh gate and fresh
        // settings.
        Desk desk;
        desk.configure(c.settings);
        if (c.lastInputAgo) {
            // Typing and then advancing leaves the last input exactly lastInputAgo before the
            // call.
            desk.human->type();
            desk.clock->advance(*c.lastInputAgo);
        }
        if (c.typingFor) {
            desk.human->keepTypingFor(*c.typingFor);
        }
        if (c.gateHeldFor) {
            desk.holdGateFor(*c.gateHeldFor);
        }
        const auto inner = ScriptedTool::answering("key", innerAnswer);
        // Both restore flags are off, so no pointer or app restore runs and no restoreSkipped note
        // can appear.
        const auto wrapped = desk.wrap(inner, {c.mode, false, false});
        const Json::Value arguments =
            c.timeout ? Json::Value{{"timeout", *c.timeout}} : Json::Value::object();

        const std::string result = wrapped->call(arguments);

        if (!c.error.empty()) {
            const Json::Value refusal = parsedObject(result);
            // A refusal must come before the inner tool ever runs.
            EXPECT_TRUE(inner->calls().empty());
            EXPECT_EQ(refusal["error"], c.error);
            EXPECT_EQ(refusal["success"], false);
            EXPECT_EQ(refusal["waitedMs"], c.waitedMs);
        } else if (!c.executedWhileBusy) {
            EXPECT_EQ(result, innerAnswer); // byte for byte
            EXPECT_EQ(inner->calls().size(), 1u);
        } else {
            const Json::Value deferred = parsedObject(result)["deferred"];
            EXPECT_EQ(inner->calls().size(), 1u);
            EXPECT_EQ(deferred["waitedMs"], c.waitedMs);
            EXPECT_EQ(deferred["executedWhileBusy"], *c.executedWhileBusy);
            EXPECT_FALSE(deferred.contains("restoreSkipped"));
        }
        // A gate held forever still belongs to the other connection. In every other case the
        // wrapper must have released what it took, and any finite hold has been released by its
        // scheduled callback.
        if (!c.gateHeldFor || std::isfinite(*c.gateHeldFor)) {
            EXPECT_TRUE(desk.gateIsFree()) << "a refusal or a finished call leaves the gate free";
        }
    }
}

TEST_F(DeferringToolTest, RefusalsTellWhatTheyWaitedForWithTheirFixedAdvice) {
    configure(5, 0);
    human->type();
    // The last input 1.5 s before the call gives idleMs 1500 against requiredMs 5000, and the
    // budget of 0 refuses without a pause.
    clock->advance(1.5);
    const Json::Value userBusy =
        parsedObject(wrap(ScriptedTool::answering("key", innerAnswer))->call(Json::Value::object()));
    EXPECT_EQ(userBusy,
              Json::Value({
                  {"success", false},
                  {"error", "user_busy"},
                  {"idleMs", 1500},
                  {"requiredMs", 5000},
                  {"waitedMs", 0},
                  {"howToFix", "The user has been active more recently than the configured minimum idle. "
                               "Try again later, or check_user_activity to see how idle they are."},
              }));

    configure(0);
    holdGateFor(never);
    // A timeout of 0 with the gate held refuses at once with waitedMs 0.
    const Json::Value arguments = {{"timeout", 0}};
    const Json::Value inputBusy =
        parsedObject(wrap(ScriptedTool::answering("key", innerAnswer))->call(arguments));
    EXPECT_EQ(inputBusy,
              Json::Value({
                  {"success", false},
                  {"error", "input_busy"},
                  {"waitedMs", 0},
                  {"howToFix", "Another MCP connection is currently driving the mouse/keyboard. Retry "
                               "shortly, or check_user_activity first."},
              }));
    // A hold that never ends schedules no release, so the test frees the gate itself.
    gate->release();
}

TEST_F(DeferringToolTest, HoldsTheGateWhileTheInnerToolRuns) {
    configure(0);
    bool gateHeldDuringCall = false;
    const auto inner =
        std::make_shared<ScriptedTool>("key", std::vector<std::string>{}, [&](const Json::Value&) {
            // Checked from inside the inner tool, so the gate must be held for the whole inner
            // call and be free again once the wrapper returns.
            gateHeldDuringCall = !gateIsFree();
            return std::string(innerAnswer);
        });
    EXPECT_EQ(wrap(inner)->call(Json::Value::object()), innerAnswer);
    EXPECT_TRUE(gateHeldDuringCall);
    EXPECT_TRUE(gateIsFree());
}

// The "deferred" note goes only into results that are JSON objects, replacing one already there; every
// other text comes back byte for byte, even after a wait.
TEST(DeferringTool, AnnotatesOnlyJSONObjects) {
    const struct {
        const char* inner;
        const char* expected; // nothing: unchanged
    } cases[] = {
        {R"({"ok":true})",
         "{\n  \"deferred\" : {\n    \"executedWhileBusy\" : false,\n    \"waitedMs\" : 150\n  },\n  "
         "\"ok\" : true\n}"},
        {R"({"deferred":"old","url":"a/b"})",
         "{\n  \"deferred\" : {\n    \"executedWhileBusy\" : false,\n    "
         "\"waitedMs\" : 150\n  },\n  \"url\" : \"a\\/b\"\n}"},
        {"[1, 2]", nullptr},
        {"Clicked at (3, 4).", nullptr},
        {R"({"truncated":)", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inner);
        Desk desk;
        desk.configure(0);
        // The 0.1 s hold costs one 0.15 s pause, hence waitedMs 150. An annotated result is
        // re-serialized with sorted keys, two-space indents and "/" escaped, and any older
        // "deferred" value is replaced.
        desk.holdGateFor(0.1); // one pause
        const std::string result =
            desk.wrap(ScriptedTool::answering("key", c.inner))->call(Json::Value::object());
        // Arrays, plain text, broken JSON and the empty string come back unchanged despite the
        // wait.
        EXPECT_EQ(result, c.expected ? c.expected : c.inner);
    }
}

// A "click_point" that moves the pointer and posts its own click, as the input tools do.
class RestoreTest : public DeferringToolTest {
protected:
    // Moves the pointer to (500, 500), clicks after `clickAfter` seconds and returns after `duration`.
    std::shared_ptr<ScriptedTool> clicker(double clickAfter = 0.2, double duration = 0.3) {
        return std::make_shared<ScriptedTool>(
            "click_point", std::vector<std::string>{}, [this, clickAfter, duration](const Json::Value&) {
                pointer->moveTo(Platform::Point{500, 500});
                clock->sleepFor(clickAfter);
                windowServer->recordEvent(leftMouseDown);
                // The click is recorded twice: as a mouse-down on the window server, where the
                // monitor reads idle times, and as synthetic mouse input reported to the monitor.
                monitor->noteSyntheticInput(ActivityMonitor::SyntheticKind::mouse);
                clock->sleepFor(duration - clickAfter);
                return std::string(innerAnswer);
            });
    }
    Platform::RunningApplication app(std::int32_t pid) const {
        Platform::RunningApplication running;
        // The pid doubles as the app's identity, so each pid stands for a distinct app.
        running.identity = static_cast<std::uint64_t>(pid);
        running.pid = pid;
        running.isActive = true;
        return running;
    }
};

TEST_F(RestoreTest, PutsThePointerBackWhenTheUserStayedAway) {
    configure(0);
    // The second profile flag asks for the pointer restore. The pointer started at (100, 100) and
    // the clicker moved it to (500, 500), so one warp back is expected; with no wait, the result
    // carries no note.
    const std::string result = wrap(clicker(), {DeferMode::always, true, false})->call(Json::Value::object());
    EXPECT_EQ(result, innerAnswer);
    EXPECT_EQ(pointer->warps(), (std::vector<Platform::Point>{{100, 100}}));
    // The sampler read the monitor before the tool's own click, so the click does not pass for the user's.
    EXPECT_EQ(timers->started(), 1);
}

TEST_F(RestoreTest, LeavesThePointerWhereTheUserMovedIt) {
    configure(0);
    human->moveMouseAfter(0.05); // seen by the sampler's first tick at 0.15, before the tool's own click
    const std::string result = wrap(clicker(), {DeferMode::always, true, false})->call(Json::Value::object());
    EXPECT_TRUE(pointer->warps().empty());
    // A skipped restore is reported even without a wait: waitedMs 0, with user_active as the
    // reason.
    EXPECT_EQ(
        parsedObject(result)["deferred"],
        Json::Value({{"waitedMs", 0}, {"executedWhileBusy", false}, {"restoreSkipped", "user_active"}}));
}

TEST_F(RestoreTest, BringsTheFrontmostAppBackAfterABatch) {
    configure(0);
    activation->bringToFront(app(41));
    const auto batch =
        std::make_shared<ScriptedTool>("batch", std::vector<std::string>{}, [&](const Json::Value&) {
            activation->bringToFront(app(77));
            pointer->moveTo(Platform::Point{9, 9});
            clock->sleepFor(1);
            return std::string(innerAnswer);
        });
    // The third flag adds the app restore: app 41 was frontmost before the batch raised 77, so 41
    // is activated again alongside the pointer warp.
    EXPECT_EQ(wrap(batch, {DeferMode::always, true, true})->call(Json::Value::object()), innerAnswer);
    EXPECT_EQ(pointer->warps(), (std::vector<Platform::Point>{{100, 100}}));
    EXPECT_EQ(activation->activated(), std::vector<std::int32_t>{41});
}

TEST_F(RestoreTest, NothingSavedMeansNoSamplerAndNoRestore) {
    configure(0);
    pointer->moveTo(std::nullopt); // unreadable
    human->moveMouseAfter(0.05);   // would skip a restore, if there were one
    const auto restoring = wrap(clicker(), {DeferMode::always, true, true}); // and no frontmost app
    EXPECT_EQ(restoring->call(Json::Value::object()), innerAnswer);
    const auto plain = wrap(clicker(), {DeferMode::always, false, false});
    EXPECT_EQ(plain->call(Json::Value::object()), innerAnswer);
    // Neither wrapper saved anything, so no sampler timer started and neither restore ran, even
    // though the human moved the mouse.
    EXPECT_EQ(timers->started(), 0);
    EXPECT_TRUE(pointer->warps().empty());
    EXPECT_TRUE(activation->activated().empty());
}

// The wrapped batch gets what is left of its "timeout" after the wait, never less than half a second;
// its steps see that as their time budget.
TEST_F(DeferringToolTest, HandsTheBatchTheTimeThatRemains) {
    const struct {
        double gateHeldFor;
        double forwarded;
        std::optional<double> stepBudget; // nothing: the batch had too little time to run its step
    } cases[] = {
        {4.0, 10 - 4.05, 10 - 4.05},
        {9.8, 0.5, std::nullopt},
    };
    configure(0);
    for (const auto& c : cases) {
        std::optional<double> stepBudget;
        const auto step =
            std::make_shared<ScriptedTool>("click", std::vector<std::string>{}, [&](const Json::Value&) {
                // Reads the budget the batch passes down; the 30 s fallback would show up here if
                // none were passed.
                stepBudget = ToolTimeout::seconds(std::nullopt, 30);
                return std::string(innerAnswer);
            });
        const auto batch = std::make_shared<BatchTool>(
            ToolContext::forPlatform(TestSupport::TestPlatform(clock).services()), 45.0,
            [&](const std::string&, const Json::Value& arguments) { return step->call(arguments); },
            [](const std::string&) { return std::set<std::string>{}; });
        Json::Value forwarded;
        const auto recordingBatch = std::make_shared<ScriptedTool>("batch", std::vector<std::string>{},
                                                                   [&](const Json::Value& arguments) {
                                                                       forwarded = arguments["timeout"];
                                                                       return batch->call(arguments);
                                                                   });
        // A 4.0 s hold costs 27 pauses, 4.05 s, leaving 5.95 s of the 10 s timeout for the batch
        // and its step. A 9.8 s hold costs 66 pauses, 9.9 s; the remaining 0.1 s is raised to the
        // 0.5 s floor, which is too little for the batch to run its step.
        holdGateFor(c.gateHeldFor);
        const Json::Value arguments = {{"timeout", 10}, {"steps", {{{"tool", "click"}}}}};
        const Json::Value result =
            parsedObject(wrap(recordingBatch, {DeferMode::always, true, true})->call(arguments));

        // The remaining time is forwarded as a floating-point number even though the caller passed
        // an integer.
        ASSERT_TRUE(forwarded.is_number_float());
        EXPECT_NEAR(forwarded.get<double>(), c.forwarded, 1e-6);
        EXPECT_EQ(stepBudget.has_value(), c.stepBudget.has_value());
        if (c.stepBudget) {
            EXPECT_NEAR(*stepBudget, *c.stepBudget, 1e-6);
        }
        // Both cases waited at the gate, so both results carry the note.
        EXPECT_TRUE(result.contains("deferred"));
    }
}

// Two connections call "click" at the same moment: the one that takes the gate runs; the other retries
// every 0.15 s and runs once the first has let go, or answers "input_busy" after 15 s.
TEST_F(DeferringToolTest, TwoConnectionsTakeTurnsAtTheGate) {
    const struct {
        std::optional<int> firstFinishesAfterPauses; // of the second; nothing: not within the window
        std::string secondResult;
    } cases[] = {
        {2, R"({"deferred":{"executedWhileBusy":false,"waitedMs":300},"ok":true,"path":"\/tmp"})"},
        {std::nullopt, "input_busy"},
    };
    configure(0);
    for (const auto& c : cases) {
        // Each connection gets its own serial queue, so the two calls run on different threads
        // against the one gate.
        SerialQueue firstConnection;
        SerialQueue secondConnection;
        std::promise<void> firstRunning;
        std::promise<void> finishFirst;
        std::shared_future<void> finish = finishFirst.get_future().share();
        const auto first =
            wrap(std::make_shared<ScriptedTool>("click", std::vector<std::string>{}, [&](const Json::Value&) {
                firstRunning.set_value();
                finish.wait();
                return std::string(innerAnswer);
            }));
        std::promise<std::string> firstResult;
        firstConnection.async([&] { firstResult.set_value(first->call(Json::Value::object())); });
        // The second call starts only once the first holds the gate and is blocked inside its
        // inner tool.
        firstRunning.get_future().wait();

        std::future<std::string> firstDone = firstResult.get_future();
        DeferringTool::Hooks secondHooks =
            hooks(std::make_shared<TestSupport::ScriptedClock>(clock, [&](int sleeps) {
                if (c.firstFinishesAfterPauses && sleeps == *c.firstFinishesAfterPauses) {
                    finishFirst.set_value();
                    firstDone.wait(); // the first call has returned and let go of the gate
                }
            }));
        // The second wrapper uses its own hooks, built with the scripted clock, and the default
        // profile, so no restore runs.
        const DeferringTool second(ScriptedTool::answering("click", innerAnswer), {}, secondHooks);
        const std::string secondResult =
            secondConnection.sync([&] { return second.call(Json::Value::object()); });

        if (c.firstFinishesAfterPauses) {
            // Two pauses give waitedMs 300; compacting the parsed result shows the sorted keys and
            // the escaped "\/tmp".
            EXPECT_EQ(Json::compact(parsedObject(secondResult)), c.secondResult);
        } else {
            EXPECT_EQ(parsedObject(secondResult)["error"], c.secondResult);
            // Never released, the second call gives up after the 15 s window, a hundred pauses;
            // only then is the first let go, so the case can end.
            EXPECT_EQ(parsedObject(secondResult)["waitedMs"], 15000);
            finishFirst.set_value();
        }
        // The first call never waited, so its answer comes back without a note.
        EXPECT_EQ(firstDone.get(), innerAnswer);
        EXPECT_TRUE(gateIsFree());
    }
}

} // namespace
} // namespace kestrio
