#include "AXKit/Tools/PressByNameTool.h"

#include "AXKit/ToolKit/ActedResponse.h"
#include "KestrioMCPCore/Control/ActionVocab.h"
#include "KestrioMCPCore/ToolKit/ToolArguments.h"
#include "KestrioMCPCore/ToolKit/ToolDescriptor.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"
#include "KestrioMCPCore/ToolKit/ToolTimeout.h"
#include "Text/Text.h"

#include <algorithm>
#include <limits>

namespace kestrio {

namespace {

constexpr const char* pressByNameDescription =
    "Press a control by its visible NAME (a high-level shortcut for find_elements + action(press)). "
    "It finds the ENABLED, pressable element whose label matches `name` and presses it, "
    "then settles the UI. "
    "Exact label wins, then case-insensitive, then substring; when several equally-good enabled matches "
    "remain it returns them as `candidates` to disambiguate instead of guessing. "
    "`pid` comes from control_app. "
    "Requires Accessibility.";
constexpr const char* nameDescription = "The visible label of the control to press, e.g. \"Sign in\".";
constexpr const char* pressByNameRoleDescription =
    "Optional role to constrain the search (humanized like `button`/`link` or raw `AXButton`).";
constexpr const char* pressByNameTimeoutDescription =
    "Seconds to spend searching for the control (default 5).";

constexpr double defaultSearchSeconds = 5;
constexpr double pressByNameReserveSeconds = 20;
constexpr std::int64_t searchLimit = 50;
constexpr std::int64_t pressByNameSearchDepth = 64;
constexpr std::string_view pressLabel = "press";

constexpr const char* pressByNameNoMatchAdvice =
    "No enabled, pressable element's label matched. Inspect with find_elements(query:…), or press a ref "
    "directly via action(ref,\"press\").";
// A search that met an element that did not answer covered less than the whole tree.
constexpr std::string_view unansweredAdviceStart =
    "No enabled, pressable element's label matched, but part of the tree did not answer (";
constexpr std::string_view unansweredAdviceEnd =
    " nodes scanned), so the element may merely be unread rather than absent. Retry in a moment, or "
    "inspect with find_elements(query:…).";
constexpr const char* ambiguousAdvice =
    "Several enabled matches share the best label rank — press one with action(ref,\"press\"), or pass a "
    "more exact name.";

// 0: the same text; 1: the same ignoring case; 2: holds the name ignoring case; nothing otherwise.
std::optional<int> labelRank(const std::string& label, const std::string& name) {
    if (label == name) {
        return 0;
    }
    const std::string lowerLabel = Text::lowercased(label);
    const std::string lowerName = Text::lowercased(name);
    if (lowerLabel == lowerName) {
        return 1;
    }
    if (lowerLabel.find(lowerName) != std::string::npos) {
        return 2;
    }
    return std::nullopt;
}

// Performs the first of the element's actions that means a press; false when none does or it fails.
bool pressElement(const AXElement& element) {
    for (const std::string& raw : element.rawActionNames()) {
        if (ActionVocab::matches(pressLabel, raw)) {
            return element.perform(raw);
        }
    }
    return false;
}

} // namespace

PressByNameTool::PressByNameTool(const AXToolContext& context)
    : AccessibilityTool(context, AccessibilityGate::Family::controlAppTools) {}

Json::Value PressByNameTool::descriptor() const {
    using Parameter = ToolSchema::Parameter;
    static const Json::Value descriptor =
        ToolDescriptor::of(toolName, pressByNameDescription,
                           ToolSchema()
                               .required("pid", Parameter::integer())
                               .required("name", Parameter::string(nameDescription))
                               .optional("role", Parameter::string(pressByNameRoleDescription))
                               .optional("timeout", Parameter::number(pressByNameTimeoutDescription)));
    return descriptor;
}

PressByNameTool::Selection PressByNameTool::select(const std::vector<Candidate>& candidates,
                                                   const std::string& name) {
    std::vector<Candidate> best;
    int bestRank = std::numeric_limits<int>::max();
    for (const Candidate& candidate : candidates) {
        const std::optional<int> rank = labelRank(candidate.label, name);
        if (!rank || *rank > bestRank) {
            continue;
        }
        if (*rank < bestRank) {
            best.clear();
            bestRank = *rank;
        }
        best.push_back(candidate);
    }
    if (best.empty()) {
        return Selection::noMatch();
    }
    if (best.size() == 1) {
        return Selection::press(best.front());
    }
    return Selection::ambiguous(std::move(best));
}

std::string PressByNameTool::callGranted(const Json::Value& arguments) const {
    const Json::Value* pidValue = ToolArguments::member(arguments, "pid");
    const std::optional<std::int64_t> pid = pidValue ? ToolArguments::exactInteger(*pidValue) : std::nullopt;
    if (!pid || *pid < 1 || *pid > std::numeric_limits<std::int32_t>::max()) {
        return ToolError("missing_or_invalid_pid", ToolError::Flag::success).text();
    }
    const std::optional<std::string> name = ToolArguments::string(arguments, "name");
    if (!name || name->empty()) {
        return ToolError("missing_name", ToolError::Flag::success).text();
    }
    const std::optional<double> timeout = ToolArguments::doubleValue(arguments, "timeout");
    ElementRegistry::SearchQuery query;
    query.role = ToolArguments::string(arguments, "role");
    query.titleContains = *name;
    query.actionable = true;
    query.limit = searchLimit;
    query.maxDepth = pressByNameSearchDepth;
    query.budget = ToolTimeout::seconds(timeout && *timeout > 0 ? timeout : std::nullopt,
                                        defaultSearchSeconds, pressByNameReserveSeconds);

    const ElementRegistry::SearchResult found = registry().search(static_cast<std::int32_t>(*pid), query);
    std::vector<Candidate> candidates;
    for (const ElementRegistry::Match& match : found.matches) {
        if (std::find(match.actions.begin(), match.actions.end(), pressLabel) == match.actions.end() ||
            !match.title || match.title->empty()) {
            continue;
        }
        const std::optional<AXElement> element = registry().element(match.ref);
        if (element && element->isEnabled()) {
            candidates.push_back({match.ref, *match.title, match.role});
        }
    }

    const Selection selection = select(candidates, *name);
    if (selection.kind == Selection::Kind::noMatch) {
        const ElementRegistry::FindDiagnostics& diagnostics = found.diagnostics;
        return ToolError("no_enabled_match", ToolError::Flag::success)
            .with("name", *name)
            .howToFix(diagnostics.unanswered
                          ? std::string(unansweredAdviceStart) + std::to_string(diagnostics.scanned) +
                                std::string(unansweredAdviceEnd)
                          : std::string(pressByNameNoMatchAdvice))
            .text();
    }
    if (selection.kind == Selection::Kind::ambiguous) {
        Json::Value listed = Json::Value::array();
        for (const Candidate& candidate : selection.candidates) {
            listed.push_back({{"ref", candidate.ref}, {"label", candidate.label}, {"role", candidate.role}});
        }
        return ToolError("ambiguous", ToolError::Flag::success)
            .with("name", *name)
            .with("candidates", std::move(listed))
            .howToFix(ambiguousAdvice)
            .text();
    }

    const Candidate& chosen = selection.candidates.front();
    ActedResponse::ResolvedRef resolved = ActedResponse::resolveRef(registry(), chosen.ref);
    if (auto* error = std::get_if<std::string>(&resolved)) {
        return std::move(*error);
    }
    const ActedResponse::Target target{chosen.ref, std::get<AXElement>(std::move(resolved)),
                                       ActedResponse::RefreshScope::window};
    return ActedResponse::act(
        registry(), target, [&] { return pressElement(target.element); },
        [&](bool pressed) {
            return Json::Value{
                {"success", pressed}, {"ok", pressed}, {"ref", chosen.ref}, {"pressed", chosen.label}};
        });
}

} // namespace kestrio
