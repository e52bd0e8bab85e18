#pragma once

#include "AXKit/AXElement.h"
#include "AXKit/ElementRegistry.h"
#include "KestrioMCPCore/Control/ControlNode.h"
#include "KestrioMCPCore/ToolKit/ToolSchema.h"
#include "Platform/Deadline.h"
#include "Json/Json.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// What the acting tools (action, press, change_text, change_value, click, type) and the re-reading
// tools (expand, refresh) share: turning a reference into a live element without finding a rebuilt one
// again, the "refresh" scope of what to walk after acting, walking that part of the control tree again
// into the registry, and the answers built around it. Every answer carries "success" and is written by
// JSONText::from; a failure is a ToolError with "success": false.
//
// An acting tool takes its steps in this order: the permission gate (AccessibilityTool), its own
// required arguments, refreshScope, resolveRef, its own checks on the element, then act: the action
// inside the settle engine, the 4 s re-walk deadline, and actedResponse around the tool's base object.
// Everything runs on the connection's request queue, like the registry, and blocks it while it waits.
namespace kestrio::ActedResponse {

inline constexpr std::string_view staleRef = "stale_ref";
inline constexpr std::string_view invalidRefreshScope = "invalid_refresh_scope";
// The codes both value-writing tools (change_text, change_value) answer.
inline constexpr std::string_view missingRefOrValue = "missing_ref_or_value";
inline constexpr std::string_view notSettable = "not_settable";

// How long resolveRef waits for a readable role, and how often it looks.
inline constexpr double roleWaitSeconds = 0.3;
inline constexpr double rolePollSeconds = 0.05;
// The post-action re-walk's time limit, counted from the end of the action.
inline constexpr double rewalkSeconds = 4;
// Every re-walked subtree is rendered without legend within these budgets.
inline constexpr std::int64_t hierarchyMaxLines = 1200;
inline constexpr std::int64_t hierarchyMaxChars = 40000;

// The live element of a reference, or the finished error text the tool answers unchanged.
using ResolvedRef = std::variant<AXElement, std::string>;

// How much of the control tree an acting tool walks again after acting: the acted element's parent
// (the default), its window, dialog or sheet, or nothing.
enum class RefreshScope { parent, window, none };

// The stored element of the reference once it has a readable, non-empty role. Never-issued or evicted
// references, and those whose process ended or was replaced or whose element is invalid, give
// "stale_ref" (the last three evict the reference). An element of a live process that has no role
// within roleWaitSeconds (the first read is at once, then one every rolePollSeconds) gives
// "element_not_ready" and keeps the reference for a retry; its "howToFix" says the element did not
// answer when the last role read went unanswered, else that it is mid-update. A rebuilt element is
// never looked for again.
ResolvedRef resolveRef(ElementRegistry& registry, const std::string& ref);

// {"success": false, "error": "stale_ref", "ref", "howToFix"}, the reference as the caller sent it.
std::string staleRefError(const std::string& ref);
// {"success": false, "error": "invalid_refresh_scope", "valid": ["parent", "window", "none"]}.
std::string invalidRefreshScopeError();

// The "refresh" parameter of the acting tools' schemas.
ToolSchema::Parameter refreshScopeParameter();
// The "refresh" argument: one of the three texts exactly (case included), else the
// "invalid_refresh_scope" text; absent or not a text, the parent.
std::variant<RefreshScope, std::string> refreshScope(const Json::Value& arguments);

// What an acting tool works on once its arguments are read: the scope, then the resolved reference.
struct Target {
    std::string ref;
    AXElement element;
    RefreshScope scope;
};
// The "refresh" argument and resolveRef of the reference, in that order; the first error text ends
// the call.
std::variant<Target, std::string> target(ElementRegistry& registry, const Json::Value& arguments,
                                         const std::string& ref);

// The body's answer for the target of the arguments and reference (see target), or the error text.
std::string withTarget(ElementRegistry& registry, const Json::Value& arguments, const std::string& ref,
                       const std::function<std::string(const Target&)>& body);

// A part of the control tree walked again.
struct RefreshedSubtree {
    // Rendered without legend within the hierarchy budgets.
    std::string hierarchy;
    // The live reference that was walked: the given one, or its nearest live stored ancestor.
    std::string usedRef;
};

// The subtree as the re-walked hierarchy text: without legend, within the hierarchy budgets.
std::string hierarchyText(const ControlNode& subtree);

// Walks the nearest live one of the reference and its stored ancestors again until the deadline,
// without window filter, and stores the fresh subtree in its place in the app's control tree. Nothing
// when no live element is found on the way up.
std::optional<RefreshedSubtree> refreshSubtree(ElementRegistry& registry, const std::string& ref,
                                               const Platform::Deadline& deadline);

// The re-reading tools' deadline: the "timeout" argument in seconds (a number, or a boolean as 0 or 1)
// or the default, kept between 0.1 s and the shared cap (ToolTimeout), from now.
Platform::Deadline rereadDeadline(const ElementRegistry& registry, const Json::Value& arguments,
                                  double defaultSeconds);

// The re-reading tools' answer: {"success": true, "ref", "hierarchy"} with "resolvedFrom" when an
// ancestor was walked instead, or the stale-reference error.
std::string subtreeResponse(ElementRegistry& registry, const std::string& ref,
                            const Platform::Deadline& deadline);

// The acting tools' answer: `base` with the scope's subtree walked again as "hierarchy" (and
// "resolvedFrom" when a live ancestor of the target was walked instead). "window" walks the nearest
// window, dialog or sheet at or above the reference in the stored tree, else acts as "parent";
// "parent" walks the stored parent, or the reference itself when it has none; "none" walks nothing.
// A walk that finds nothing alive leaves `base` as it is: the action has happened all the same.
std::string actedResponse(ElementRegistry& registry, const std::string& ref,
                          const Platform::Deadline& deadline, Json::Value base, RefreshScope scope);

// Runs the action exactly once and answers what it returned: inside the settle engine (whose outcome
// is not reported) when the element's process id can be read, else directly.
bool performSettled(ElementRegistry& registry, const AXElement& element, const std::function<bool()>& action);

// The last steps of an acting tool on its target: performSettled, then actedResponse with the re-walk
// deadline taken once the action returned and the base object `base` makes of the action's result.
std::string act(ElementRegistry& registry, const Target& target, const std::function<bool()>& action,
                const std::function<Json::Value(bool performed)>& base);

} // namespace kestrio::ActedResponse
