/*
 * Answers find_elements by handing the pid and filters to the registry's search, which returns
 * each match with its reference, then shaping the matches and diagnostics into JSON. Each match
 * becomes an object through matchObject, and the search's counters are copied into a diagnostics
 * object tagged with source "live". An empty result gets a hint from noMatchHint that tells apart
 * a full scan, a scan that met unanswering elements and a scan cut by its time budget. A non-empty
 * result carries guidance built for the first match instead.
 */
#include "AXKit/Tools/FindElementsTool.h"

#include "AXKit/ToolKit/ElementArguments.h"
#include "AXKit/ToolKit/ElementResults.h"
#include "KestrioMCPCore/Control/TextDisplay.h"
#include "KestrioMCPCore/Guidance/Guidance.h"
#include "KestrioMCPCore/ToolKit/JSONText.h"
#include "KestrioMCPCore/ToolKit/ToolArguments.h"
#include "KestrioMCPCore/ToolKit/ToolDescriptor.h"
#include "KestrioMCPCore/ToolKit/ToolTimeout.h"

#include <utility>

namespace kestrio {

namespace {

constexpr const char* findElementsDescription =
    "Search an app's UI tree (same basis as control_app) for matching elements. "
    "`query` substring-matches across ALL visible text — label (title/description/help), value, "
    "valueDescription, placeholder, url, identifier. "
    "Optional filters narrow it: `role` (the humanized role the tree shows, "
    "e.g. `link`/`button`/`window`, OR the raw `AXLink` — case-insensitive), `identifier` "
    "(exact AXIdentifier — modern apps like Calculator label controls here, "
    "not via title) and `actionable` (only elements that can be acted on). "
    "Returns matches (ref/role/label/value/actions/frame) plus diagnostics; "
    "on no match the diagnostics carry a `hint`. "
    "Requires Accessibility.";
constexpr const char* queryDescription =
    "Catch-all substring (case-insensitive) matched across every visible text field of each element.";
constexpr const char* findElementsRoleDescription =
    "Humanized role as shown in the tree (`link`, `button`, `window`, `tab`) or the raw AX name "
    "(`AXLink`). "
    "Case-insensitive.";
constexpr const char* identifierDescription = "Exact AXIdentifier match.";
constexpr const char* actionableDescription = "If true, keep only elements that advertise AX actions.";
constexpr const char* limitDescription =
    "Max matches to return (default 20). The search early-exits once reached.";
constexpr const char* findElementsTimeoutDescription =
    "Seconds to spend searching (default 5). Raise it for big/deep pages.";

// Error code handed to ElementArguments::processId, which reports it when the pid argument cannot
// be used.
constexpr std::string_view findElementsMissingPid = "missing_pid";
constexpr std::string_view source = "live";

// The full-tree hint's start and end wrap the scanned count: 340 scanned gives "...reachable tree
// (340 nodes). Check the...".
constexpr std::string_view fullTreeHintStart = "No element matched after scanning the full reachable tree (";
constexpr std::string_view fullTreeHintEnd =
    " nodes). Check the `query`/`role` spelling — `role` accepts the humanized name shown in the tree "
    "(e.g. `link`) or the raw `AXLink`. Off-screen list/table rows are virtualized out of AX; reveal/scroll "
    "them into view first.";
// A search that met an element that did not answer covered less than the whole tree.
constexpr std::string_view unansweredHintStart = "No element matched, but part of the tree did not answer (";
constexpr std::string_view unansweredHintEnd =
    " nodes scanned), so the element may merely be unread rather than absent. Retry in a moment, or call "
    "control_app and expand what it shows as [more hidden].";
// The budget hint wraps two counts: 1200 scanned and 85 unexplored give "...time budget after 1200
// nodes with 85 unexplored. Raise...".
constexpr std::string_view budgetHintStart = "No matches yet — the search hit its time budget after ";
constexpr std::string_view budgetHintMiddle = " nodes with ";
constexpr std::string_view budgetHintEnd =
    " unexplored. Raise `timeout`, narrow with `role`/`identifier`, or "
    "call control_app to read the whole tree.";

// The limit default applies only when no integer limit is given; the depth cap of 64 is fixed and
// not offered as a parameter.
constexpr std::int64_t defaultLimit = 20;
constexpr double findElementsDefaultTimeoutSeconds = 5;
constexpr std::int64_t findElementsSearchDepth = 64;
// Match values longer than this are cut by TextDisplay::truncated and flagged with valueTruncated.
constexpr std::size_t valueLimit = 500;

// Ref, role, actions and frame are always present, and a missing title or identifier becomes an
// empty string rather than being left out, so every match has the same base keys.
Json::Value matchObject(const ElementRegistry::Match& match) {
    Json::Value object = {
        {"ref", match.ref},
        {"role", match.role},
        {"label", match.title.value_or(std::string())},
        {"identifier", match.identifier.value_or(std::string())},
        {"actions", ElementResults::textArray(match.actions)},
        {"frame", ElementResults::frameValue(match.frame)},
    };
    // Value, valueDescription and url appear only when present and non-empty; valueTruncated
    // appears only when the value was actually cut, never as false.
    if (match.value && !match.value->empty()) {
        TextDisplay::Truncation value = TextDisplay::truncated(*match.value, valueLimit);
        object["value"] = std::move(value.text);
        if (value.wasTruncated) {
            object["valueTruncated"] = true;
        }
    }
    if (match.valueDescription && !match.valueDescription->empty()) {
        object["valueDescription"] = *match.valueDescription;
    }
    if (match.url && !match.url->empty()) {
        object["url"] = *match.url;
    }
    return object;
}

// The budget case wins over the unanswered case: a search that both ran out of time and met an
// unanswering element gets the budget hint with its unexplored-frontier count.
std::string noMatchHint(const ElementRegistry::FindDiagnostics& diagnostics) {
    if (!diagnostics.budgetExhausted) {
        const auto [start, end] = diagnostics.unanswered ? std::pair(unansweredHintStart, unansweredHintEnd)
                                                         : std::pair(fullTreeHintStart, fullTreeHintEnd);
        return std::string(start) + std::to_string(diagnostics.scanned) + std::string(end);
    }
    return std::string(budgetHintStart) + std::to_string(diagnostics.scanned) +
           std::string(budgetHintMiddle) + std::to_string(diagnostics.unexploredFrontier) +
           std::string(budgetHintEnd);
}

} // namespace

Json::Value FindElementsTool::descriptor() const {
    using Parameter = ToolSchema::Parameter;
    static const Json::Value descriptor =
        ToolDescriptor::of(toolName, findElementsDescription,
                           ToolSchema()
                               .required("pid", Parameter::integer())
                               .optional("query", Parameter::string(queryDescription))
                               .optional("role", Parameter::string(findElementsRoleDescription))
                               .optional("identifier", Parameter::string(identifierDescription))
                               .optional("actionable", Parameter::boolean(actionableDescription))
                               .optional("limit", Parameter::integer(limitDescription))
                               .optional("timeout", Parameter::number(findElementsTimeoutDescription)));
    return descriptor;
}

std::string FindElementsTool::callGranted(const Json::Value& arguments) const {
    const auto read = ElementArguments::processId(arguments, findElementsMissingPid);
    if (const auto* error = std::get_if<std::string>(&read)) {
        return *error;
    }
    const std::int32_t pid = std::get<std::int32_t>(read);
    // A zero, negative or NaN timeout fails the > 0 test and is dropped, so it is treated like an
    // absent timeout and the default is used.
    std::optional<double> timeout = ToolArguments::doubleValue(arguments, "timeout");
    if (timeout && !(*timeout > 0)) {
        timeout.reset();
    }
    // Absent query, role, identifier and actionable filters go through as empty optionals; the
    // budget is the timeout in seconds with reserveSeconds kept back for the rest of the call.
    const ElementRegistry::SearchResult found = registry().search(
        pid, {.query = ElementArguments::text(arguments, "query"),
              .role = ElementArguments::text(arguments, "role"),
              .identifier = ElementArguments::text(arguments, "identifier"),
              .actionable = ElementArguments::boolean(arguments, "actionable"),
              .limit = ElementArguments::integer(arguments, "limit").value_or(defaultLimit),
              .maxDepth = findElementsSearchDepth,
              .budget = ToolTimeout::seconds(timeout, findElementsDefaultTimeoutSeconds, reserveSeconds)});

    Json::Value matches = Json::Value::array();
    for (const ElementRegistry::Match& match : found.matches) {
        matches.push_back(matchObject(match));
    }
    const ElementRegistry::FindDiagnostics& searched = found.diagnostics;
    // Diagnostics are copied whether or not anything matched, so a caller can tell a limit-cut
    // result (truncatedByLimit) from a budget-cut one (budgetExhausted).
    Json::Value diagnostics = {
        {"scanned", searched.scanned},
        {"elapsedMs", searched.elapsedMs},
        {"budgetExhausted", searched.budgetExhausted},
        {"truncatedByLimit", searched.truncatedByLimit},
        {"unexploredFrontier", searched.unexploredFrontier},
        {"source", source},
    };
    // The count comes from the matches themselves, so it always equals the length of the matches
    // array.
    Json::Value result = {{"count", found.matches.size()}};
    if (found.matches.empty()) {
        diagnostics["hint"] = noMatchHint(searched);
    } else {
        const ElementRegistry::Match& first = found.matches.front();
        // Guidance is built from the first match's reference and actions only; later matches get
        // none.
        result["guidance"] = ElementResults::textArray(Guidance::forElement(first.ref, first.actions, false));
    }
    result["matches"] = std::move(matches);
    result["diagnostics"] = std::move(diagnostics);
    return JSONText::from(result);
}

} // namespace kestrio
