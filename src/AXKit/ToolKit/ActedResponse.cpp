/*
 * Implements the steps that acting and re-reading tools share: parsing the refresh scope,
 * resolving a reference, walking part of the tree again, and building the answers. An acting call
 * goes through target (scope first, then resolveRef) and then act, which runs the action through
 * performSettled and hands the resulting base object to actedResponse. Re-reading tools go through
 * subtreeResponse to refreshSubtree instead. Errors travel as finished texts inside variants and
 * reach the caller unchanged. One scope table feeds the parser, the schema and the error's list of
 * valid names.
 */
#include "AXKit/ToolKit/ActedResponse.h"

#include "AXKit/ControlWalker.h"
#include "AXKit/ToolKit/ElementResults.h"
#include "KestrioMCPCore/Control/ControlRenderer.h"
#include "KestrioMCPCore/ToolKit/JSONText.h"
#include "KestrioMCPCore/ToolKit/ToolArguments.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"
#include "KestrioMCPCore/ToolKit/ToolTimeout.h"

#include <array>

namespace kestrio::ActedResponse {

namespace {

constexpr std::string_view actedStaleHowToFix = "Re-run control_app to refresh refs.";
constexpr std::string_view notReadyHowToFix =
    "The element is mid-update (appearing or animating). Retry in a moment.";
constexpr const char* refreshScopeDescription =
    "Post-action refresh scope: parent (default, local context) · window (after a navigation/pane swap) · "
    "none (just {ok}).";

// The parser, the schema's allowed names and the invalid-scope error's "valid" list all read this
// table, so a scope added here reaches all three, in this order.
constexpr std::array<std::pair<std::string_view, RefreshScope>, 3> scopes = {{
    {"parent", RefreshScope::parent},
    {"window", RefreshScope::window},
    {"none", RefreshScope::none},
}};

Json::Value scopeNames() {
    Json::Value names = Json::Value::array();
    for (const auto& [name, scope] : scopes) {
        names.push_back(name);
    }
    return names;
}

} // namespace

std::string staleRefError(const std::string& ref) {
    return ToolError(staleRef, ToolError::Flag::success).with("ref", ref).howToFix(actedStaleHowToFix).text();
}

std::string invalidRefreshScopeError() {
    return ToolError(invalidRefreshScope, ToolError::Flag::success).with("valid", scopeNames()).text();
}

ResolvedRef resolveRef(ElementRegistry& registry, const std::string& ref) {
    // Nothing is stored under the reference, so it is answered as stale with nothing to evict.
    const std::optional<AXElement> element = registry.element(ref);
    if (!element) {
        return staleRefError(ref);
    }
    // Stale answers for gone processes or dead elements evict first; the not-ready answer further
    // down keeps the reference so a retry can use it.
    const auto evicted = [&] {
        registry.evict(ref);
        return staleRefError(ref);
    };
    // Checked before any role read, so an ended or replaced process is answered without reading
    // the element at all.
    if (registry.ownerProcessIsGoneOrReplaced(ref)) {
        return evicted();
    }
    Platform::Clock& clock = *registry.services().clock;
    const Platform::Deadline deadline(clock, roleWaitSeconds);
    // The first read happens at once. With 0.3 s and 0.05 s polls, about six reads fit when each
    // returns quickly; slow reads use up the time sooner.
    while (true) {
        const AXElement::Readiness readiness = element->readiness();
        switch (readiness) {
        case AXElement::Readiness::dead:
            return evicted();
        case AXElement::Readiness::ready:
            return *element;
        case AXElement::Readiness::unanswered:
        case AXElement::Readiness::hollow:
            // Both of these cases wait for another read until the deadline expires.
            break;
        }
        if (deadline.expired()) {
            // Checked again because the process may have ended during the wait; in that case the
            // reference is stale rather than merely not ready.
            if (registry.ownerProcessIsGoneOrReplaced(ref)) {
                return evicted();
            }
            // The last read says why: an element that did not answer is not known to be mid-update.
            return ToolError(ElementResults::elementNotReady, ToolError::Flag::success)
                .with("ref", ref)
                .howToFix(readiness == AXElement::Readiness::unanswered ? ElementResults::unansweredHowToFix
                                                                        : notReadyHowToFix)
                .text();
        }
        clock.sleepFor(rolePollSeconds);
    }
}

ToolSchema::Parameter refreshScopeParameter() {
    std::vector<std::string> names;
    for (const auto& [name, scope] : scopes) {
        names.emplace_back(name);
    }
    return ToolSchema::Parameter::string(refreshScopeDescription).oneOf(std::move(names));
}

std::variant<RefreshScope, std::string> refreshScope(const Json::Value& arguments) {
    const std::optional<std::string> text = ToolArguments::string(arguments, "refresh");
    if (!text) {
        return RefreshScope::parent;
    }
    // The comparison is exact, so "Window" matches nothing and gives the invalid-scope error.
    for (const auto& [name, scope] : scopes) {
        if (*text == name) {
            return scope;
        }
    }
    return invalidRefreshScopeError();
}

std::variant<Target, std::string> target(ElementRegistry& registry, const Json::Value& arguments,
                                         const std::string& ref) {
    // The scope is read first, so a bad "refresh" argument is reported without touching the
    // registry or waiting on the element.
    std::variant<RefreshScope, std::string> scope = refreshScope(arguments);
    if (auto* error = std::get_if<std::string>(&scope)) {
        return std::move(*error);
    }
    ResolvedRef resolved = resolveRef(registry, ref);
    if (auto* error = std::get_if<std::string>(&resolved)) {
        return std::move(*error);
    }
    return Target{ref, std::get<AXElement>(std::move(resolved)), std::get<RefreshScope>(scope)};
}

std::string withTarget(ElementRegistry& registry, const Json::Value& arguments, const std::string& ref,
                       const std::function<std::string(const Target&)>& body) {
    std::variant<Target, std::string> found = target(registry, arguments, ref);
    if (auto* error = std::get_if<std::string>(&found)) {
        return std::move(*error);
    }
    return body(std::get<Target>(found));
}

std::string hierarchyText(const ControlNode& subtree) {
    return ControlRenderer::render(subtree, false, hierarchyMaxLines, hierarchyMaxChars);
}

std::optional<RefreshedSubtree> refreshSubtree(ElementRegistry& registry, const std::string& ref,
                                               const Platform::Deadline& deadline) {
    // liveAncestor may climb above `ref`. The walk and the stored tree both use the reference it
    // returns, so the fresh subtree replaces the node that was actually walked.
    const std::optional<ElementRegistry::LiveAncestor> live = registry.liveAncestor(ref, deadline);
    if (!live) {
        return std::nullopt;
    }
    // An empty window filter walks the subtree whole, under the caller's deadline.
    const ControlNode tree = ControlWalker::build(live->element, registry, live->element.pid(), deadline, {});
    registry.updateControlTree(live->ref, tree);
    return RefreshedSubtree{hierarchyText(tree), live->ref};
}

Platform::Deadline rereadDeadline(const ElementRegistry& registry, const Json::Value& arguments,
                                  double defaultSeconds) {
    return {*registry.services().clock,
            ToolTimeout::seconds(ToolArguments::doubleValue(arguments, "timeout"), defaultSeconds)};
}

std::string subtreeResponse(ElementRegistry& registry, const std::string& ref,
                            const Platform::Deadline& deadline) {
    const std::optional<RefreshedSubtree> subtree = refreshSubtree(registry, ref, deadline);
    if (!subtree) {
        return staleRefError(ref);
    }
    Json::Value answer = {{"success", true}, {"ref", ref}, {"hierarchy", subtree->hierarchy}};
    // "resolvedFrom" appears only when an ancestor stood in, for example when the referenced
    // element is gone but its stored parent is still live.
    if (subtree->usedRef != ref) {
        answer["resolvedFrom"] = subtree->usedRef;
    }
    return JSONText::from(answer);
}

std::string actedResponse(ElementRegistry& registry, const std::string& ref,
                          const Platform::Deadline& deadline, Json::Value base, RefreshScope scope) {
    // Nothing is walked here, so the deadline goes unused and `base` is written as given.
    if (scope == RefreshScope::none) {
        return JSONText::from(base);
    }
    std::optional<std::string> walked;
    // When nothing window-like is stored above the reference, `walked` stays empty and the parent
    // walk below takes over.
    if (scope == RefreshScope::window) {
        walked = registry.windowAncestor(ref);
    }
    if (!walked) {
        // A reference with no stored parent walks itself.
        walked = registry.parentRef(ref).value_or(ref);
    }
    // When no live element is found, `base` keeps no "hierarchy"; its "success" still describes
    // the action, not the walk.
    if (const std::optional<RefreshedSubtree> subtree = refreshSubtree(registry, *walked, deadline)) {
        base["hierarchy"] = subtree->hierarchy;
        if (subtree->usedRef != *walked) {
            base["resolvedFrom"] = subtree->usedRef;
        }
    }
    return JSONText::from(base);
}

bool performSettled(ElementRegistry& registry, const AXElement& element,
                    const std::function<bool()>& action) {
    // Settling needs the process id, so without one the action runs directly.
    const std::optional<std::int32_t> pid = element.pid();
    if (!pid) {
        return action();
    }
    bool performed = false;
    // The settle call's own result is not used; the action's result reaches the caller through the
    // captured flag.
    ElementResults::settle(registry, *pid, [&] { performed = action(); });
    return performed;
}

std::string act(ElementRegistry& registry, const Target& target, const std::function<bool()>& action,
                const std::function<Json::Value(bool performed)>& base) {
    const bool performed = performSettled(registry, target.element, action);
    // The deadline starts only after the action returns, so a slow action does not shorten the 4 s
    // re-walk.
    const Platform::Deadline deadline(*registry.services().clock, rewalkSeconds);
    return actedResponse(registry, target.ref, deadline, base(performed), target.scope);
}

} // namespace kestrio::ActedResponse
