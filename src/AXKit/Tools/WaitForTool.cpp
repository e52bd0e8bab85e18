/*
 * Implements wait_for. callGranted reads the pid and mode, builds a WaitEngine condition and runs
 * a fresh WaitEngine over the registry with the class's fixed poll interval and idle walk depth.
 * The outcome becomes a JSON object with satisfied, waitedMs and matchRef, plus at most one hint
 * when a timeout could not confirm the answer. Argument problems return compact tool errors before
 * any waiting starts.
 */
#include "AXKit/Tools/WaitForTool.h"

#include "AXKit/ToolKit/ElementArguments.h"
#include "AXKit/WaitEngine.h"
#include "KestrioMCPCore/ToolKit/JSONText.h"
#include "KestrioMCPCore/ToolKit/ToolDescriptor.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"
#include "KestrioMCPCore/ToolKit/ToolTimeout.h"
#include "Text/Text.h"

namespace kestrio {

namespace {

constexpr const char* waitForDescription =
    "Actively poll an app until a condition holds (works without AX notifications). "
    "mode: idle | appears | disappears. "
    "Requires Accessibility.";
constexpr const char* timeoutMsDescription = "Default 5000.";
constexpr const char* idleMsDescription = "Quiet window for mode=idle (default 400).";
constexpr std::string_view inconclusiveHint =
    "Timed out UNCONFIRMED: the last poll could not exhaustively walk the tree, so the element may merely be "
    "unreached rather than absent.";
constexpr std::string_view unansweredHint =
    "Timed out, but part of the tree did not answer the last poll, so the element may merely be unread "
    "rather than absent. Retry in a moment, or call control_app and expand what it shows as [more hidden].";

constexpr std::string_view idleMode = "idle";
constexpr std::string_view appearsMode = "appears";
constexpr std::string_view disappearsMode = "disappears";

constexpr std::string_view missingPidOrMode = "missing_pid_or_mode";
constexpr std::string_view unknownMode = "unknown_mode";
constexpr std::string_view requireRoleOrTitle = "appears_disappears_require_role_or_title";

} // namespace

Json::Value WaitForTool::descriptor() const {
    using Parameter = ToolSchema::Parameter;
    // Static, so the schema is built on the first call and the same value is returned afterwards.
    static const Json::Value descriptor = ToolDescriptor::of(
        toolName, waitForDescription,
        ToolSchema()
            .required("pid", Parameter::integer())
            .required("mode", Parameter::string().oneOf({std::string(idleMode), std::string(appearsMode),
                                                         std::string(disappearsMode)}))
            .optional("role", Parameter::string())
            .optional("titleContains", Parameter::string())
            .optional("timeoutMs", Parameter::integer(timeoutMsDescription))
            .optional("idleMs", Parameter::integer(idleMsDescription)));
    return descriptor;
}

std::string WaitForTool::callGranted(const Json::Value& arguments) const {
    const std::optional<std::string> mode = ElementArguments::text(arguments, "mode");
    // Yields either the pid or a ready error text. Because *mode is dereferenced below without a
    // check, this call must yield an error whenever mode is absent.
    const auto read = ElementArguments::processId(arguments, missingPidOrMode, mode.has_value());
    if (const auto* error = std::get_if<std::string>(&read)) {
        return *error;
    }
    const std::int32_t pid = std::get<std::int32_t>(read);
    const std::optional<std::string> role = ElementArguments::text(arguments, "role");
    std::optional<std::string> titleContains = ElementArguments::text(arguments, "titleContains");
    // The title filter goes to the search in lower case; role goes as given.
    if (titleContains) {
        titleContains = Text::lowercased(*titleContains);
    }

    WaitEngine::Condition condition;
    if (*mode == idleMode) {
        // An absent idleMs falls back to defaultIdleMs (400).
        condition = WaitEngine::Idle{ElementArguments::integer(arguments, "idleMs").value_or(defaultIdleMs)};
    } else if (*mode == appearsMode || *mode == disappearsMode) {
        // Without either filter, appears and disappears are refused before any polling.
        if (!role && !titleContains) {
            return ToolError(requireRoleOrTitle, ToolError::Flag::none).compactText();
        }
        // Each branch is wrapped in Condition because Appears and Disappears are distinct variant
        // alternatives.
        condition = *mode == appearsMode ? WaitEngine::Condition(WaitEngine::Appears{role, titleContains})
                                         : WaitEngine::Condition(WaitEngine::Disappears{role, titleContains});
    } else {
        // Mode comparison is exact, so "Idle" or "APPEARS" also end here.
        return ToolError(unknownMode, ToolError::Flag::none).compactText();
    }

    // An absent timeoutMs falls back to defaultTimeoutMs (5000).
    const std::int64_t timeoutMs =
        ToolTimeout::ms(ElementArguments::integer(arguments, "timeoutMs"), defaultTimeoutMs);
    // Blocks this thread for the whole wait; the engine never fails, so every path below has an
    // outcome.
    const WaitEngine::Outcome outcome =
        WaitEngine(registry()).wait(pid, condition, timeoutMs, pollMs, idleWalkDepth);
    Json::Value result = {
        {"satisfied", outcome.satisfied},
        {"waitedMs", outcome.waitedMs},
        {"matchRef", outcome.matchRef ? Json::Value(*outcome.matchRef) : Json::Value(nullptr)},
    };
    // The engine sets the inconclusive flag only on disappears timeouts and the unanswered flag
    // only on appears timeouts.
    if (outcome.lastSearchInconclusive) {
        result["hint"] = inconclusiveHint;
    } else if (outcome.lastSearchUnanswered) {
        result["hint"] = unansweredHint;
    }
    return JSONText::from(result);
}

} // namespace kestrio
