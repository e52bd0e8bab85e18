/*
 * Finds the live element under a point by trying layers from the top down: the focused app's
 * menus, then the frontmost window shown there, then apps with no window in the session order.
 * Each layer narrows its search with deepestIn, which walks children in listed order and returns
 * the first deepest framed match. within wraps deepestIn for a single node whose own frame must
 * hold the point. inWindow maps a desktop window to the app's matching window element, and
 * appsWithoutWindows gives the order of the last layer.
 */
#include "Platform/Simulated/SimulatedHitTest.h"

#include "Platform/AXNames.h"

#include <algorithm>
#include <functional>
#include <set>

namespace kestrio::Platform {

namespace {

// A minimised window is off the screen, with everything in it.
bool isMinimized(const SimulatedNode& node) {
    const auto found = node.attributes.find(AXAttribute::minimized);
    const bool* minimized = found == node.attributes.end() ? nullptr : found->second.value.asBoolean();
    return minimized && *minimized;
}

} // namespace

std::optional<SimulatedNodeId> SimulatedHitTest::elementAt(double x, double y,
                                                           std::optional<std::int32_t> pid) const {
    // Menus are tried for a session-wide query, or when the asked-for app is the focused one.
    if (!pid || pid == store_.focusedApplication()) {
        if (const auto menu = menuElementAt(x, y)) {
            return menu;
        }
    }
    // Once a window is shown at the point, its answer is final even when it is empty, so apps
    // behind it are never reached.
    if (const SimulatedWindow* window = frontmostShownAt(store_.windowOrder(), {x, y}, pid)) {
        return inWindow(*window, x, y);
    }
    for (const std::int32_t candidate : appsWithoutWindows(pid)) {
        if (const auto hit = deepestIn(store_.app(candidate)->root, x, y)) {
            return hit;
        }
    }
    return std::nullopt;
}

std::optional<SimulatedNodeId> SimulatedHitTest::inWindow(const SimulatedWindow& window, double x,
                                                          double y) const {
    const SimulatedNode* root = store_.liveRoot(window.ownerPid);
    if (!root) {
        return std::nullopt;
    }
    // The first unminimised child bound to this window id is searched, and the child itself
    // answers when nothing deeper holds the point. When no child matches, the whole app tree is
    // searched.
    for (const SimulatedNodeId child : root->children) {
        const SimulatedNode* c = store_.node(child);
        if (c && c->windowId == window.windowId && !isMinimized(*c)) {
            return deepestIn(child, x, y).value_or(child);
        }
    }
    return deepestIn(root->id, x, y);
}

std::optional<SimulatedNodeId> SimulatedHitTest::menuElementAt(double x, double y) const {
    const auto pid = store_.focusedApplication();
    const SimulatedElementStore::App* app = pid ? store_.app(*pid) : nullptr;
    if (!app) {
        return std::nullopt;
    }
    // Open menus are tried from the last opened to the first, so a submenu answers before the menu
    // it was opened from.
    for (auto item = app->openItems.rbegin(); item != app->openItems.rend(); ++item) {
        if (const SimulatedNode* opener = store_.node(*item)) {
            if (const auto hit = within(opener->submenu, x, y)) {
                return hit;
            }
        }
    }
    const SimulatedNode* root = store_.node(app->root);
    if (!root) {
        return std::nullopt;
    }
    for (const SimulatedNodeId child : root->children) {
        const SimulatedNode* c = store_.node(child);
        if (c && c->role() == AXRole::menuBar) {
            // Only the first menu bar child is tried, and its result is returned even when the
            // point lies outside it.
            return within(child, x, y);
        }
    }
    return std::nullopt;
}

std::optional<SimulatedNodeId> SimulatedHitTest::within(SimulatedNodeId node, double x, double y) const {
    const SimulatedNode* n = store_.node(node);
    const std::optional<Rect> frame = n ? n->frame() : std::nullopt;
    if (!frame || !frame->contains({x, y})) {
        return std::nullopt;
    }
    return deepestIn(node, x, y).value_or(node);
}

std::optional<SimulatedNodeId> SimulatedHitTest::deepestIn(SimulatedNodeId root, double x, double y) const {
    if (!store_.isAlive(root)) {
        return std::nullopt;
    }
    // The root is marked visited before the walk, so a child list that points back to it is not
    // walked again.
    std::set<SimulatedNodeId> visited{root};
    const std::function<std::optional<SimulatedNodeId>(SimulatedNodeId)> deepest =
        [&](SimulatedNodeId id) -> std::optional<SimulatedNodeId> {
        for (const SimulatedNodeId child : store_.node(id)->children) {
            const SimulatedNode* c = store_.node(child);
            // Children bound to a window entry (windowId nonzero) are skipped here; they are
            // reached only through inWindow.
            if (!c || c->windowId != 0 || isMinimized(*c) || !visited.insert(child).second) {
                continue;
            }
            const std::optional<Rect> frame = c->frame();
            // A child without a frame is entered but never returned itself. For example, a
            // frameless group with a framed button under the point yields the button, and with
            // nothing under the point the search moves on to the next sibling.
            if (frame && !frame->contains({x, y})) {
                continue;
            }
            const std::optional<SimulatedNodeId> below = deepest(child);
            if (below) {
                return below;
            }
            if (frame) {
                return child;
            }
        }
        return std::nullopt;
    };
    return deepest(root);
}

std::vector<std::int32_t> SimulatedHitTest::appsWithoutWindows(std::optional<std::int32_t> pid) const {
    std::vector<std::int32_t> order;
    const auto add = [&](std::int32_t candidate) {
        // An app that owns any entry in the window order belongs to the window layer, so it is
        // left out here. Duplicate pids and pids the store does not know are dropped.
        const bool listed =
            std::any_of(store_.windowOrder().begin(), store_.windowOrder().end(),
                        [candidate](const SimulatedWindow& window) { return window.ownerPid == candidate; });
        if (!listed && store_.app(candidate) &&
            std::find(order.begin(), order.end(), candidate) == order.end()) {
            order.push_back(candidate);
        }
    };
    // When a pid is given, only that app is considered.
    if (pid) {
        add(*pid);
        return order;
    }
    if (const auto focused = store_.focusedApplication()) {
        add(*focused);
    }
    // Apps are walked backwards from the end of apps(). The focused app, already added, is not
    // added a second time.
    for (auto app = store_.apps().rbegin(); app != store_.apps().rend(); ++app) {
        add(app->first);
    }
    return order;
}

} // namespace kestrio::Platform
