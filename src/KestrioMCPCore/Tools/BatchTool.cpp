/*
 * Runs a list of tool calls one after another inside one request and gathers them into a single
 * envelope. Each step is checked first: a tool name is present, it is not the batch itself, and
 * its arguments pass the declared-name check. A step that passes runs through the injected
 * dispatch under a scope ceiling equal to the time left, and reportsFailure judges its text. A
 * monotonic deadline bounds the whole batch, and stopOnError decides whether a failure ends it.
 */
#include "KestrioMCPCore/Tools/BatchTool.h"

#include "KestrioMCPCore/ToolKit/JSONText.h"
#include "KestrioMCPCore/ToolKit/ToolArgumentValidation.h"
#include "KestrioMCPCore/ToolKit/ToolArguments.h"
#include "KestrioMCPCore/ToolKit/ToolCallGuard.h"
#include "KestrioMCPCore/ToolKit/ToolDescriptor.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"
#include "KestrioMCPCore/ToolKit/ToolTimeout.h"
#include "Platform/Deadline.h"

#include <algorithm>

namespace kestrio {

namespace {

constexpr std::string_view batchName = "batch";

constexpr std::string_view batchDescription =
    "Run several tool calls in ONE request, in order \u2014 each step starts only after the previous returns "
    "(mutating verbs settle the UI first), so use it to pace a sequence, e.g. press calculator keys "
    "1,6,+,2,= as one call instead of five. Stops at the first failing step by default (set "
    "stopOnError:false to run them all regardless). Returns each step's result. Far fewer round-trips than "
    "calling the tools one at a time.";
constexpr std::string_view stepsDescription =
    "Ordered tool calls. Each item is { tool: <tool name>, arguments: { \u2026 } } \u2014 e.g. { \"tool\": "
    "\"action\", \"arguments\": { \"ref\": \"e6\", \"action\": \"press\" } }.";
constexpr std::string_view stopOnErrorDescription = "Abort at the first failing step (default true).";
constexpr std::string_view pauseMsDescription = "Optional extra pause between steps, in milliseconds "
                                                "(default 0; steps already wait for the UI to settle).";
constexpr std::string_view batchTimeoutDescription =
    "Total seconds for the whole batch (defer wait included). Steps are scope-ceilinged to what remains.";

constexpr std::string_view missingStepsCode = "missing_steps";
constexpr std::string_view missingToolCode = "missing_tool";
constexpr std::string_view nestedBatchCode = "nested_batch_not_allowed";
constexpr std::string_view batchTimeoutCode = "batch_timeout";

// A step needs at least this much of the budget left to start.
constexpr double minimumStepSeconds = 1.0;

// A non-null "error" counts first, then "success": false, then the "ok" boolean. A non-object
// text, or an object with none of these, counts as success. For example, {"ok":true,"error":null}
// passes, while {"success":true,"ok":false} fails.
bool reportsFailure(const std::optional<Json::Value>& result) {
    if (!result || !result->is_object()) {
        return false;
    }
    if (const auto error = result->find("error"); error != result->end() && !error->is_null()) {
        return true;
    }
    if (const auto success = result->find("success");
        success != result->end() && success->is_boolean() && !success->get<bool>()) {
        return true;
    }
    if (const auto ok = result->find("ok"); ok != result->end() && ok->is_boolean()) {
        return !ok->get<bool>();
    }
    return false;
}

} // namespace

// clock_ is taken from the context's platform; call dereferences it for the deadline and for
// pauses.
BatchTool::BatchTool(const ToolContext& context, double overallBudget, Dispatch dispatch,
                     DeclaredParameters declaredParameters)
    : dispatch_(std::move(dispatch)), declaredParameters_(std::move(declaredParameters)),
      overallBudget_(overallBudget), clock_(context.platform.clock) {}

std::string BatchTool::name() const {
    return std::string(batchName);
}

Json::Value BatchTool::descriptor() const {
    using Parameter = ToolSchema::Parameter;
    const ToolSchema step =
        ToolSchema().required("tool", Parameter::string()).optional("arguments", Parameter::object());
    static const Json::Value descriptor =
        ToolDescriptor::of(batchName, batchDescription,
                           ToolSchema()
                               .required("steps", Parameter::array(step, stepsDescription))
                               .optional("stopOnError", Parameter::boolean(stopOnErrorDescription))
                               .optional("pauseMs", Parameter::integer(pauseMsDescription))
                               .optional("timeout", Parameter::number(batchTimeoutDescription)));
    return descriptor;
}

// Judges a result text by the same rules that call applies to each step's text.
bool BatchTool::stepFailed(std::string_view resultText) {
    return reportsFailure(JSONText::objectFromText(resultText));
}

std::string BatchTool::call(const Json::Value& arguments) const {
    const Json::Value* steps = ToolArguments::member(arguments, "steps");
    // A single non-object item rejects the whole batch before any step runs. An empty array passes
    // and yields ok true with stepCount 0 and ran 0.
    if (steps == nullptr || !steps->is_array() ||
        !std::all_of(steps->begin(), steps->end(),
                     [](const Json::Value& step) { return step.is_object(); })) {
        // The default flag gives ok false next to error missing_steps.
        return ToolError(missingStepsCode).text();
    }

    const ToolArguments::BoolArgument stopOnErrorArgument =
        ToolArguments::strictBool(arguments, "stopOnError");
    // Only an explicit JSON false turns stopping off; a missing value, null, 0 or "false" all keep
    // it on.
    const bool stopOnError =
        stopOnErrorArgument.kind != ToolArguments::BoolArgument::Kind::value || stopOnErrorArgument.value;
    double pauseSeconds = 0;
    if (const Json::Value* pauseMs = ToolArguments::member(arguments, "pauseMs")) {
        // A negative or non-integer pauseMs counts as 0; 250 becomes a pause of 0.25 s.
        pauseSeconds = static_cast<double>(
                           std::max<std::int64_t>(ToolArguments::exactInteger(*pauseMs).value_or(0), 0)) /
                       1000.0;
    }
    double budget = overallBudget_;
    if (const auto timeout = ToolArguments::strictNumber(arguments, "timeout")) {
        // A timeout can only shorten the batch, never stretch it past overallBudget_. A boolean is
        // not read as a number here, and a timeout of 0 makes the first step a batch_timeout.
        budget = std::min(timeout->get<double>(), overallBudget_);
    }
    // Monotonic: a jump of the system clock must neither end a batch early nor stretch it.
    const Platform::Deadline deadline(*clock_, budget);

    const std::string ownName = name();
    Json::Value results = Json::Value::array();
    std::optional<std::size_t> failedAt;
    bool aborted = false;
    bool overran = false;
    // Only the first failing index is kept, so failedAt names the earliest failure even when
    // stopOnError is false and later steps fail too.
    const auto noteFailure = [&](std::size_t i) {
        if (!failedAt) {
            failedAt = i;
        }
    };

    for (std::size_t i = 0; i < steps->size(); ++i) {
        const Json::Value& step = (*steps)[i];
        // Read once per step and reused below as that step's scope ceiling.
        const double remaining = deadline.remaining();
        // With 0.6 s left the step is not started: a batch_timeout record takes its place and the
        // batch ends, whatever stopOnError says.
        if (remaining < minimumStepSeconds) {
            results.push_back(ToolError(batchTimeoutCode).with("step", i).object());
            noteFailure(i);
            aborted = true;
            break;
        }

        // The batch's own error records: no dispatch, no pause, no deadline check after them.
        const std::optional<std::string> toolName = ToolArguments::string(step, "tool");
        std::optional<Json::Value> errorRecord;
        Json::Value stepArguments = Json::Value::object();
        // A missing, non-string or empty tool name all lead to missing_tool.
        if (!toolName || toolName->empty()) {
            errorRecord = ToolError(missingToolCode).with("step", i).object();
        } else if (*toolName == ownName) {
            errorRecord = ToolError(nestedBatchCode).with("step", i).with("tool", *toolName).object();
        } else {
            // Arguments that are absent or not an object fall back to an empty object rather than
            // failing the step here.
            if (const Json::Value* given = ToolArguments::member(step, "arguments");
                given != nullptr && given->is_object()) {
                stepArguments = *given;
            }
            // When no declared names come back for the tool, the argument check is skipped and the
            // step still goes to dispatch_, which decides what the name yields.
            if (const auto declared = declaredParameters_(*toolName)) {
                if (const auto rejection =
                        ToolArgumentValidation::rejection(stepArguments, *toolName, *declared)) {
                    // Unlike the other error records, this one has the shape of a step entry with
                    // ok false, and the rejection's members sit beside step and tool instead of
                    // under result.
                    Json::Value record = {{"step", i}, {"tool", *toolName}, {"ok", false}};
                    for (const auto& [key, value] : rejection->items()) {
                        record.emplace(key, value); // the record's own keys keep their values
                    }
                    errorRecord = std::move(record);
                }
            }
        }
        // Error records count toward failedAt and the envelope's ok even when stopOnError is false
        // and the batch carries on.
        if (errorRecord) {
            results.push_back(std::move(*errorRecord));
            noteFailure(i);
            if (stopOnError) {
                aborted = true;
                break;
            }
            continue;
        }

        // The ceiling is the time left when this step starts, so any wait a tool computes through
        // ToolTimeout stays inside the batch. The catch turns a throwing dispatch into an ordinary
        // failed step.
        const std::string text = ToolTimeout::withScopeCeiling(remaining, [&]() -> std::string {
            try {
                return dispatch_(*toolName, stepArguments);
            } catch (...) {
                return ToolCallGuard::internalErrorText;
            }
        });
        // Text that parses as an object is embedded as JSON; any other text is kept as a string
        // under result and counts as success.
        std::optional<Json::Value> parsed = JSONText::objectFromText(text);
        const bool failed = reportsFailure(parsed);
        results.push_back({{"step", i},
                           {"tool", *toolName},
                           {"ok", !failed},
                           {"result", parsed ? std::move(*parsed) : Json::Value(text)}});
        // A step that outlasts the deadline is not cut short. It sets overran, which makes the
        // envelope's ok false even if every step succeeded, and any next step then meets the
        // batch_timeout check.
        if (deadline.remaining() < 0) {
            overran = true;
        }
        if (failed) {
            noteFailure(i);
            if (stopOnError) {
                aborted = true;
                break;
            }
        }
        // There is no pause after the last step, and a pause is trimmed to the time left. With 0.2
        // s left, a 500 ms pause sleeps 0.2 s, and the next step then times out at the 1 s check.
        if (pauseSeconds != 0 && i + 1 < steps->size()) {
            const double pause = std::min(pauseSeconds, std::max(deadline.remaining(), 0.0));
            if (pause > 0) {
                clock_->sleepFor(pause);
            }
        }
    }

    // ran counts result records, error and batch_timeout records included. For example, with 3
    // steps, stopOnError on and step 1 failing, the envelope gives ran 2, failedAt 1 and aborted
    // true.
    Json::Value envelope = {
        {"ok", !overran && !failedAt}, {"stepCount", steps->size()},    {"ran", results.size()},
        {"aborted", aborted},          {"results", std::move(results)},
    };
    if (failedAt) {
        envelope["failedAt"] = *failedAt;
    }
    if (overran) {
        envelope["overranBudget"] = true;
    }
    return JSONText::from(envelope);
}

} // namespace kestrio
