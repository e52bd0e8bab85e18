/*
 * Tests BatchTool, which runs a list of tool steps in one call and answers a JSON envelope with
 * ran, stepCount, ok, aborted, failedAt and per-step results. The tool reaches other tools only
 * through the dispatch and declared-parameter functions built from a ToolList, and it reads time
 * from the platform clock it is given. Each step is validated, dispatched under a scope ceiling
 * equal to what remains of the overall budget, judged by stepFailed, and may be followed by a
 * pause. Fake and scripted clocks let the tests drive budgets, deadlines and pauses without real
 * waiting.
 */
#include "KestrioMCPCore/Tools/BatchTool.h"

#include "KestrioMCPCore/ToolKit/ToolListDispatch.h"
#include "KestrioMCPCore/ToolKit/ToolTimeout.h"
#include "Platform/Simulated/FakeClock.h"
#include "Support/ScriptedClock.h"
#include "Support/ScriptedTool.h"
#include "Support/TestPlatform.h"

#include <gtest/gtest.h>

using namespace kestrio;
using TestSupport::ScriptedTool;

namespace {

// Passed as the batch's overall budget in seconds. It is below ToolTimeout's 50 s maximum, so it
// shows up as the first step's wait whenever no smaller timeout is given.
constexpr double overallBudget = 45.0;

// A batch over a small tool list on virtual time: "ok" succeeds, "fail" fails, "text" answers plain
// text, "slow" takes the seconds it is given, "wait" answers the wait ToolTimeout grants it.
class BatchToolTest : public ::testing::Test {
protected:
    BatchToolTest() {
        // Only ok declares a parameter, x, which the argument checks compare against.
        ok = ScriptedTool::answering("ok", R"({"ok":true,"value":1})", {"x"});
        fail = ScriptedTool::answering("fail", R"({"ok":false,"error":"broken"})");
        text = ScriptedTool::answering("text", "plain words");
        // slow moves the shared fake clock forward by its seconds argument, parsed from a string,
        // so a step can use up budget without real waiting.
        slow = std::make_shared<ScriptedTool>("slow", std::vector<std::string>{"seconds"},
                                              [this](const Json::Value& args) {
                                                  clock->advance(std::stod(args.value("seconds", "0")));
                                                  return std::string(R"({"ok":true})");
                                              });
        // wait passes no request and a 1000 s default, so its answer is the cap in force while it
        // runs, which reveals the batch's per-step ceiling.
        wait = std::make_shared<ScriptedTool>("wait", std::vector<std::string>{}, [](const Json::Value&) {
            return Json::Value{{"seconds", ToolTimeout::seconds(std::nullopt, 1000)}}.dump();
        });
        // thrower lets a test see how the batch handles a tool that throws rather than answering.
        thrower = std::make_shared<ScriptedTool>(
            "thrower", std::vector<std::string>{},
            [](const Json::Value&) -> std::string { throw std::runtime_error("boom"); });
        tools = {ok, fail, text, slow, wait, thrower};
    }

    // A fresh BatchTool is built per call, but the clock and tools persist, so recorded calls and
    // elapsed time accumulate across runs within one test.
    BatchTool batch() const {
        return BatchTool(ToolContext::forPlatform(TestSupport::TestPlatform(clock).services()), overallBudget,
                         ToolListDispatch::dispatch(tools), ToolListDispatch::declaredParameters(tools));
    }

    Json::Value run(const Json::Value& arguments) const {
        return Json::Value::parse(batch().call(arguments));
    }

    // Builds a steps array of bare {tool: name} objects, with no arguments.
    static Json::Value steps(std::initializer_list<const char*> names) {
        Json::Value list = Json::Value::array();
        for (const char* name : names) {
            list.push_back({{"tool", name}});
        }
        return list;
    }

    std::shared_ptr<Platform::FakeClock> clock = std::make_shared<Platform::FakeClock>();
    std::shared_ptr<ScriptedTool> ok, fail, text, slow, wait, thrower;
    ToolList tools;
};

} // namespace

TEST_F(BatchToolTest, DescribesItselfWithFourArguments) {
    const Json::Value descriptor = batch().descriptor();
    EXPECT_EQ(descriptor["name"], "batch");
    const std::string description = descriptor["description"];
    EXPECT_TRUE(description.starts_with("Run several tool calls in ONE request, in order \u2014 each step"));
    EXPECT_TRUE(description.ends_with("Far fewer round-trips than calling the tools one at a time."));
    const Json::Value& schema = descriptor["inputSchema"];
    EXPECT_EQ(schema["type"], "object");
    EXPECT_EQ(schema["required"], Json::Value({"steps"}));
    EXPECT_EQ(schema["properties"]["steps"]["description"],
              "Ordered tool calls. Each item is { tool: <tool name>, arguments: { \u2026 } } \u2014 e.g. { "
              "\"tool\": \"action\", \"arguments\": { \"ref\": \"e6\", \"action\": \"press\" } }.");
    EXPECT_EQ(
        schema["properties"]["steps"]["items"],
        (Json::Value{{"type", "object"},
                     {"properties", {{"tool", {{"type", "string"}}}, {"arguments", {{"type", "object"}}}}},
                     {"required", {"tool"}}}));
    // Each scalar option carries exactly one key besides its type, and the schema has no property
    // beyond these three and steps.
    const std::pair<const char*, const char*> scalars[] = {
        {"stopOnError", "boolean"}, {"pauseMs", "integer"}, {"timeout", "number"}};
    for (const auto& [property, type] : scalars) {
        const Json::Value& schemaOf = schema["properties"][property];
        EXPECT_EQ(schemaOf.size(), 2u) << property;
        EXPECT_EQ(schemaOf["type"], type) << property;
    }
    EXPECT_EQ(schema["properties"].size(), 4u);
}

TEST_F(BatchToolTest, RefusesStepsThatAreNotAnArrayOfObjects) {
    const Json::Value missing = {{"ok", false}, {"error", "missing_steps"}};
    // Anything but an array whose elements are all objects is refused with the same error, even
    // when earlier elements are valid.
    for (const Json::Value& arguments : {
             Json::Value::object(),
             Json::Value{{"steps", Json::Value::object()}},
             Json::Value{{"steps", "ok"}},
             Json::Value{{"steps", {{{"tool", "ok"}}, "ok"}}},
             Json::Value{{"steps", {{{"tool", "ok"}}, 3}}},
             Json::Value{{"steps", nullptr}},
         }) {
        EXPECT_EQ(run(arguments), missing) << arguments.dump();
    }
    // The whole list is checked before any step runs, so the valid leading step is never
    // dispatched.
    EXPECT_TRUE(ok->calls().empty());
}

TEST_F(BatchToolTest, AnEmptyBatchSucceeds) {
    // An empty batch is a success and carries no failedAt key.
    EXPECT_EQ(run({{"steps", Json::Value::array()}}), (Json::Value{{"aborted", false},
                                                                   {"ok", true},
                                                                   {"ran", 0},
                                                                   {"results", Json::Value::array()},
                                                                   {"stepCount", 0}}));
}

TEST_F(BatchToolTest, RunsStepsInOrderAndRecordsEachResult) {
    Json::Value list = steps({"ok", "text"});
    list[0]["arguments"] = {{"x", "1"}};
    // A JSON answer is embedded as parsed JSON, while plain text is kept as a string.
    const Json::Value envelope = run({{"steps", list}});
    EXPECT_EQ(
        envelope,
        (Json::Value{{"aborted", false},
                     {"ok", true},
                     {"ran", 2},
                     {"stepCount", 2},
                     {"results",
                      {{{"step", 0}, {"tool", "ok"}, {"ok", true}, {"result", {{"ok", true}, {"value", 1}}}},
                       {{"step", 1}, {"tool", "text"}, {"ok", true}, {"result", "plain words"}}}}}));
    ASSERT_EQ(ok->calls().size(), 1u);
    // The step's arguments object reaches the tool unchanged.
    EXPECT_EQ(ok->calls()[0], (Json::Value{{"x", "1"}}));
}

TEST_F(BatchToolTest, StopsAtTheFirstFailureUnlessToldOtherwise) {
    struct Case {
        Json::Value steps;
        Json::Value stopOnError; // null: not given
        Json::Value expected;    // the envelope without its results
        std::size_t okCalls;
    };
    // An absent stopOnError, or a non-boolean such as "no", stops at the first failure; only false
    // runs every step. failedAt names the first failing step, for example 0 for fail, ok, fail. A
    // nested batch or an unknown tool fails its step like any other failure.
    const Case cases[] = {
        {steps({"ok", "fail", "ok"}),
         false,
         {{"aborted", false}, {"ok", false}, {"ran", 3}, {"stepCount", 3}, {"failedAt", 1}},
         2},
        {steps({"ok", "fail", "ok"}),
         nullptr,
         {{"aborted", true}, {"ok", false}, {"ran", 2}, {"stepCount", 3}, {"failedAt", 1}},
         1},
        {steps({"ok", "fail", "ok"}),
         "no",
         {{"aborted", true}, {"ok", false}, {"ran", 2}, {"stepCount", 3}, {"failedAt", 1}},
         1},
        // Stopping at the last step still counts as aborted.
        {steps({"ok", "fail"}),
         true,
         {{"aborted", true}, {"ok", false}, {"ran", 2}, {"stepCount", 2}, {"failedAt", 1}},
         1},
        {steps({"fail", "ok", "fail"}),
         false,
         {{"aborted", false}, {"ok", false}, {"ran", 3}, {"stepCount", 3}, {"failedAt", 0}},
         1},
        {steps({"batch", "ok"}),
         nullptr,
         {{"aborted", true}, {"ok", false}, {"ran", 1}, {"stepCount", 2}, {"failedAt", 0}},
         0},
        {steps({"nope", "ok"}),
         false,
         {{"aborted", false}, {"ok", false}, {"ran", 2}, {"stepCount", 2}, {"failedAt", 0}},
         1},
    };
    for (const Case& c : cases) {
        // ok's call log persists across runs, so only the calls added during this run are
        // compared.
        const std::size_t before = ok->calls().size();
        Json::Value arguments = {{"steps", c.steps}};
        if (!c.stopOnError.is_null()) {
            arguments["stopOnError"] = c.stopOnError;
        }
        Json::Value envelope = run(arguments);
        // results is removed so that each table entry need only state the envelope's summary keys.
        envelope.erase("results");
        EXPECT_EQ(envelope, c.expected) << arguments.dump();
        EXPECT_EQ(ok->calls().size() - before, c.okCalls) << arguments.dump();
    }
}

TEST_F(BatchToolTest, WritesItsOwnErrorRecords) {
    // One step per error path, run with stopOnError false so that every record gets written.
    Json::Value list = Json::Value::array();
    list.push_back(Json::Value::object());
    list.push_back({{"tool", ""}});
    list.push_back({{"tool", 7}});
    list.push_back({{"tool", "batch"}, {"arguments", {{"steps", Json::Value::array()}}}});
    list.push_back({{"tool", "nope"}});
    list.push_back({{"tool", "thrower"}});
    list.push_back({{"tool", "ok"}, {"arguments", "not an object"}});
    const Json::Value envelope = run({{"steps", list}, {"stopOnError", false}});
    const Json::Value& results = envelope["results"];
    ASSERT_EQ(results.size(), 7u);
    // A missing, empty or non-string tool name gives a record without a tool key.
    for (int i : {0, 1, 2}) {
        EXPECT_EQ(results[i], (Json::Value{{"step", i}, {"ok", false}, {"error", "missing_tool"}}));
    }
    EXPECT_EQ(
        results[3],
        (Json::Value{{"step", 3}, {"tool", "batch"}, {"ok", false}, {"error", "nested_batch_not_allowed"}}));
    // An unknown tool is still dispatched; the dispatcher's error answer becomes the result and
    // marks the step failed.
    EXPECT_EQ(results[4], (Json::Value{{"step", 4},
                                       {"tool", "nope"},
                                       {"ok", false},
                                       {"result", {{"error", "unknown_tool"}, {"tool", "nope"}}}}));
    // A throwing step fails on its own; the batch goes on.
    EXPECT_EQ(results[5]["ok"], false);
    // The exception becomes an internal_error result instead of escaping the batch.
    EXPECT_EQ(results[5]["result"]["error"], "internal_error");
    EXPECT_EQ(results[6]["ok"], true);
    // Non-object arguments are replaced by an empty object, and the step succeeds.
    EXPECT_EQ(ok->calls().back(), Json::Value::object());
    // failedAt stays at the first failure even though later steps also failed.
    EXPECT_EQ(envelope["failedAt"], 0);
}

TEST_F(BatchToolTest, RefusesUndeclaredArgumentNamesWithoutDispatching) {
    Json::Value list = Json::Value::array();
    // X differs from the declared x only by case.
    list.push_back({{"tool", "ok"}, {"arguments", {{"X", 1}}}});
    const Json::Value envelope = run({{"steps", list}});
    EXPECT_TRUE(ok->calls().empty());
    // The record carries the validator's suggestion fields, including a howToFix hint, alongside
    // step, tool and ok.
    EXPECT_EQ(envelope["results"][0],
              (Json::Value{{"step", 0},
                           {"tool", "ok"},
                           {"ok", false},
                           {"error", "unknown_parameter"},
                           {"unknownParameters", {"X"}},
                           {"acceptedParameters", {"x"}},
                           {"didYouMean", {{"X", "x"}}},
                           {"howToFix", "`ok` has no `X` parameter \u2014 did you mean `x`?"}}));
    // A rejected step counts as a failure, so the default stopOnError aborts the batch.
    EXPECT_EQ(envelope["aborted"], true);
}

TEST(BatchToolStepFailed, ReadsErrorSuccessAndOk) {
    struct Case {
        const char* text;
        bool failed;
    };
    // A non-null error key fails a step, even beside ok true and even when its value is 0. For
    // success and ok only boolean false counts, so 0 and the string false do not fail. ok false
    // outweighs success true. Arrays, null, plain text and empty text do not fail.
    const Case cases[] = {
        {R"({"error":null,"ok":true})", false},
        {R"({"success":true,"ok":false})", true},
        {R"({"error":"x"})", true},
        {R"({"error":0,"ok":true})", true},
        {R"({"success":false})", true},
        {R"({"success":0})", false},
        {R"({"ok":"false"})", false},
        {R"({"ok":false})", true},
        {R"({})", false},
        {R"([{"ok":false}])", false},
        {"null", false},
        {"plain text", false},
        {"", false},
        {"{\"error\":\"bad \xFF byte\"}", true}, // read as text: a stray byte does not hide the failure
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BatchTool::stepFailed(c.text), c.failed) << c.text;
    }
}

TEST_F(BatchToolTest, BudgetBelowOneSecondRunsNothing) {
    // Timeouts of 0, −5 and 0.5 all leave under one second, so the first step gets a batch_timeout
    // record and nothing is dispatched.
    for (const Json::Value& timeout : {Json::Value(0), Json::Value(-5), Json::Value(0.5)}) {
        const Json::Value envelope = run({{"steps", steps({"ok", "ok"})}, {"timeout", timeout}});
        EXPECT_EQ(envelope,
                  (Json::Value{{"aborted", true},
                               {"ok", false},
                               {"ran", 1},
                               {"stepCount", 2},
                               {"failedAt", 0},
                               {"results", {{{"step", 0}, {"ok", false}, {"error", "batch_timeout"}}}}}))
            << timeout;
    }
    EXPECT_TRUE(ok->calls().empty());
}

TEST_F(BatchToolTest, StepsAreCeilingedToWhatRemainsOfTheBudget) {
    struct Case {
        Json::Value timeout; // null: not given
        double firstWait;
    };
    // A missing, oversized or non-numeric timeout falls back to the 45 s overall budget; smaller
    // numbers become the budget. The slow step spends 3 s, so the second wait sees 3 s less, for
    // example 20 then 17.
    const Case cases[] = {{nullptr, 45}, {300, 45}, {"300", 45}, {true, 45}, {20, 20}, {7.5, 7.5}};
    for (const Case& c : cases) {
        Json::Value list = Json::Value::array();
        list.push_back({{"tool", "wait"}});
        list.push_back({{"tool", "slow"}, {"arguments", {{"seconds", "3"}}}});
        list.push_back({{"tool", "wait"}});
        Json::Value arguments = {{"steps", list}};
        if (!c.timeout.is_null()) {
            arguments["timeout"] = c.timeout;
        }
        const Json::Value envelope = run(arguments);
        EXPECT_DOUBLE_EQ(envelope["results"][0]["result"]["seconds"].get<double>(), c.firstWait) << c.timeout;
        EXPECT_DOUBLE_EQ(envelope["results"][2]["result"]["seconds"].get<double>(), c.firstWait - 3)
            << c.timeout;
    }
}

TEST_F(BatchToolTest, RestoresTheCallersScopeCeiling) {
    // The batch sets its own ceiling for each step, yet after it returns the caller's ceiling of 9
    // is in force again.
    const double outside = ToolTimeout::withScopeCeiling(9, [&] {
        run({{"steps", steps({"wait"})}});
        return ToolTimeout::seconds(std::nullopt, 1000);
    });
    EXPECT_EQ(outside, 9);
    run({{"steps", steps({"wait"})}});
    // Outside any scope, the batch leaves no ceiling behind.
    EXPECT_EQ(ToolTimeout::seconds(std::nullopt, 1000), ToolTimeout::maxSeconds);
}

TEST_F(BatchToolTest, AStepPastTheDeadlineEndsTheBatch) {
    Json::Value list = Json::Value::array();
    list.push_back({{"tool", "slow"}, {"arguments", {{"seconds", "9.5"}}}});
    list.push_back({{"tool", "ok"}});
    Json::Value envelope = run({{"steps", list}, {"timeout", 10}});
    // 0.5 s left is too little for the next step.
    EXPECT_EQ(envelope["results"][1], (Json::Value{{"step", 1}, {"ok", false}, {"error", "batch_timeout"}}));
    EXPECT_EQ(envelope["failedAt"], 1);
    EXPECT_EQ(envelope["aborted"], true);
    // Being refused time is not an overrun, so overranBudget stays absent.
    EXPECT_FALSE(envelope.contains("overranBudget"));

    // The last step returning after the deadline only spoils "ok".
    list[0]["arguments"]["seconds"] = "12";
    list.erase(1);
    // A single 12 s step against a 10 s budget.
    envelope = run({{"steps", list}, {"timeout", 10}});
    // The step itself succeeded and no later step was skipped, so aborted is false and failedAt is
    // absent; only ok turns false.
    EXPECT_EQ(envelope,
              (Json::Value{
                  {"aborted", false},
                  {"ok", false},
                  {"ran", 1},
                  {"stepCount", 1},
                  {"overranBudget", true},
                  {"results", {{{"step", 0}, {"tool", "slow"}, {"ok", true}, {"result", {{"ok", true}}}}}}}));
}

TEST_F(BatchToolTest, PausesBetweenDispatchedStepsOnly) {
    struct Case {
        Json::Value steps;
        Json::Value pauseMs;
        Json::Value timeout; // null: not given
        std::vector<double> sleeps;
    };
    // Replacing the middle step with an empty object turns it into the batch's own missing_tool
    // record.
    Json::Value withErrorRecord = steps({"ok", "nope", "ok"});
    withErrorRecord[1] = Json::Value::object();
    // pauseMs must be an integer-valued number: 250 and 250.0 give 0.25 s between steps, while
    // 2.5, a string or a negative value give no pause. Three dispatched steps get two pauses and
    // one step gets none. A 5000 ms pause under a 2 s timeout is cut to the 2 s that remain.
    const Case cases[] = {
        {steps({"ok", "ok", "ok"}), 250, nullptr, {0.25, 0.25}},
        {steps({"ok", "ok", "ok"}), 250.0, nullptr, {0.25, 0.25}},
        {steps({"ok", "ok", "ok"}), 2.5, nullptr, {}},
        {steps({"ok", "ok", "ok"}), "250", nullptr, {}},
        {steps({"ok", "ok", "ok"}), -250, nullptr, {}},
        {steps({"ok"}), 250, nullptr, {}},
        // After a failed dispatched step that does not stop the batch, the pause still applies; never
        // after the batch's own error records.
        {steps({"fail", "ok"}), 100, nullptr, {0.1}},
        {withErrorRecord, 100, nullptr, {0.1}},
        // Never beyond the deadline.
        {steps({"ok", "ok"}), 5000, 2, {2}},
    };
    for (const Case& c : cases) {
        // A ScriptedClock records each requested sleep, so the pauses can be compared directly.
        const auto clock = std::make_shared<TestSupport::ScriptedClock>();
        // stopOnError false keeps a failing step from ending the batch before the pause under
        // test.
        Json::Value arguments = {{"steps", c.steps}, {"pauseMs", c.pauseMs}, {"stopOnError", false}};
        if (!c.timeout.is_null()) {
            arguments["timeout"] = c.timeout;
        }
        BatchTool(ToolContext::forPlatform({.clock = clock}), overallBudget,
                  ToolListDispatch::dispatch(tools), ToolListDispatch::declaredParameters(tools))
            .call(arguments);
        const std::vector<double> sleeps = clock->sleeps();
        ASSERT_EQ(sleeps.size(), c.sleeps.size()) << arguments.dump();
        for (std::size_t i = 0; i < sleeps.size(); ++i) {
            EXPECT_DOUBLE_EQ(sleeps[i], c.sleeps[i]) << arguments.dump();
        }
    }
}

TEST(BatchToolClock, DeadlinesIgnoreJumpsOfTheWallClock) {
    // The wall clock leaps a day ahead or behind during each step; only monotonic time counts.
    const auto clock = std::make_shared<TestSupport::ScriptedClock>();
    // A leap of the wall clock, forward or backward, must leave the deadline arithmetic unchanged.
    for (const double jump : {86400.0, -86400.0}) {
        const auto step =
            std::make_shared<ScriptedTool>("step", std::vector<std::string>{}, [&](const Json::Value&) {
                clock->leapWall(jump);
                clock->base().advance(2);
                return std::string(R"({"ok":true})");
            });
        const ToolList tools = {step};
        const BatchTool batch(ToolContext::forPlatform({.clock = clock}), 10,
                              ToolListDispatch::dispatch(tools), ToolListDispatch::declaredParameters(tools));
        const Json::Value steps = {{{"tool", "step"}}, {{"tool", "step"}}, {{"tool", "step"}},
                                   {{"tool", "step"}}, {{"tool", "step"}}, {{"tool", "step"}}};
        const Json::Value envelope = Json::Value::parse(batch.call({{"steps", steps}}));
        // 2 s per step against a 10 s budget: four steps run, the fifth finds 2 s left, the sixth none.
        EXPECT_EQ(envelope["ran"], 6) << jump;
        EXPECT_EQ(envelope["failedAt"], 5) << jump;
        // The sixth step gets a batch_timeout record instead of a call, so there is one call fewer
        // than ran.
        EXPECT_EQ(step->calls().size(), 5u) << jump;
    }
}

TEST(ToolListDispatchLookup, FindsTheFirstToolOfTheName) {
    const auto first = ScriptedTool::answering("same", "first", {"a"});
    const auto second = ScriptedTool::answering("same", "second", {"b"});
    const ToolList tools = {first, second};
    // With two tools of the same name, lookup and dispatch both use the first in list order.
    EXPECT_EQ(ToolListDispatch::firstNamed(tools, "same"), first);
    EXPECT_EQ(ToolListDispatch::firstNamed(tools, "other"), nullptr);
    EXPECT_EQ(ToolListDispatch::dispatch(tools)("same", Json::Value::object()), "first");
    // An unknown name answers the unknown_tool error as JSON text rather than throwing.
    EXPECT_EQ(ToolListDispatch::dispatch(tools)("other", Json::Value::object()),
              R"({"error":"unknown_tool","tool":"other"})");
    EXPECT_EQ(ToolListDispatch::declaredParameters(tools)("same"), (std::set<std::string>{"a"}));
    // declaredParameters gives no value for an unknown tool, which is distinct from an empty set.
    EXPECT_EQ(ToolListDispatch::declaredParameters(tools)("other"), std::nullopt);
}
