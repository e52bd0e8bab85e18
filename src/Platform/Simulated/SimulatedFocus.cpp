/*
 * Keeps each app's single focused element in the element store and mirrors it into the nodes'
 * focused attribute. focus and blur change App::focused and the flags together. moveFocus builds
 * the window's focusable order with focusOrder and hands the chosen element to focus.
 */
#include "Platform/Simulated/SimulatedFocus.h"

#include "Platform/AXNames.h"

#include <algorithm>
#include <set>

namespace kestrio::Platform {

namespace {

// Changes only an existing focused attribute. A node without one never gains it here, so only
// elements that keep the flag show focus.
void setFlag(SimulatedNode& n, bool focused) {
    if (const auto flag = n.attributes.find(AXAttribute::focused); flag != n.attributes.end()) {
        flag->second.value = AXValue::ofBoolean(focused);
    }
}

} // namespace

bool SimulatedFocus::focus(SimulatedNodeId id) {
    SimulatedNode* n = store_.node(id);
    SimulatedElementStore::App* app = n ? store_.app(n->pid) : nullptr;
    if (!app) {
        return false;
    }
    // The previous holder's flag is cleared first. When the previous holder is this same node, its
    // flag is left to be set true below. A previous id with no node is skipped.
    if (SimulatedNode* previous = store_.node(app->focused); previous && previous->id != id) {
        setFlag(*previous, false);
    }
    app->focused = id;
    setFlag(*n, true);
    return true;
}

void SimulatedFocus::blur(SimulatedNodeId id) {
    SimulatedNode& n = store_.liveNode(id);
    // The app's focus is cleared only when this node holds it; 0 stands for no focus.
    if (SimulatedElementStore::App* app = store_.app(n.pid); app && app->focused == id) {
        app->focused = 0;
    }
    // Unlike setFlag, operator[] creates the attribute when it is absent, so a blurred node always
    // carries a false flag afterwards.
    n.attributes[AXAttribute::focused].value = AXValue::ofBoolean(false);
}

bool SimulatedFocus::moveFocus(bool backwards) {
    const auto pid = store_.focusedApplication();
    const SimulatedNode* root = pid ? store_.liveRoot(*pid) : nullptr;
    if (!root) {
        return false;
    }
    const auto current = store_.focusedNode(*pid);
    std::optional<SimulatedNodeId> window;
    if (current) {
        const SimulatedNode& focused = *store_.node(*current);
        // When the focused element is a window, the search starts at that window; otherwise it
        // uses the window that contains the focused element.
        window = focused.role() == AXRole::window ? *current : store_.windowOf(focused);
    } else {
        const auto& children = root->children;
        // With no focus, the first live window among the root's children is taken as the front
        // window.
        const auto front = std::find_if(children.begin(), children.end(), [&](SimulatedNodeId child) {
            return store_.isAlive(child) && store_.node(child)->role() == AXRole::window;
        });
        if (front != children.end()) {
            window = *front;
        }
    }
    const std::vector<SimulatedNodeId> order = window ? focusOrder(*window) : std::vector<SimulatedNodeId>{};
    if (order.empty()) {
        return false;
    }
    const auto at = current ? std::find(order.begin(), order.end(), *current) : order.end();
    const auto size = static_cast<std::ptrdiff_t>(order.size());
    std::ptrdiff_t next = 0;
    // A focus that is not in the window's order starts at the first element, or at the last when
    // going backwards.
    if (at == order.end()) {
        next = backwards ? size - 1 : 0;
    } else {
        // Adding size - 1 steps back by one modulo size without going negative. With 4 elements at
        // index 0, backwards gives (0 + 3) % 4 = 3, and forwards from 3 gives (3 + 1) % 4 = 0.
        next = ((at - order.begin()) + (backwards ? size - 1 : 1)) % size;
    }
    return focus(order[static_cast<std::size_t>(next)]);
}

std::vector<SimulatedNodeId> SimulatedFocus::focusOrder(SimulatedNodeId window) const {
    std::vector<SimulatedNodeId> order;
    std::set<SimulatedNodeId> seen;
    // Depth first with an explicit stack. Children are pushed in reverse so the first listed child
    // is popped first, which keeps the parent's listed order. The seen set stops a node reached
    // twice from being listed again.
    std::vector<SimulatedNodeId> pending{window};
    while (!pending.empty()) {
        const SimulatedNodeId id = pending.back();
        pending.pop_back();
        const SimulatedNode* n = store_.node(id);
        if (!n || !seen.insert(id).second) {
            continue;
        }
        const auto enabled = n->attributes.find(AXAttribute::enabled);
        const bool* enabledFlag =
            enabled == n->attributes.end() ? nullptr : enabled->second.value.asBoolean();
        // Only an explicit false enabled value excludes a node. A missing or non-boolean enabled
        // value counts as enabled.
        const bool disabled = enabledFlag && !*enabledFlag;
        if (n->attributes.count(AXAttribute::focused) > 0 && !disabled) {
            order.push_back(id);
        }
        pending.insert(pending.end(), n->children.rbegin(), n->children.rend());
    }
    return order;
}

} // namespace kestrio::Platform
