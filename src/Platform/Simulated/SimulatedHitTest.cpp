#include "Platform/Simulated/SimulatedHitTest.h"

#include "Platform/AXNames.h"

#include <algorithm>
#include <functional>
#include <set>

namespace kestrio::Platform {

namespace {

bool contains(const Rect& frame, double x, double y) {
    return x >= frame.origin.x && y >= frame.origin.y && x < frame.origin.x + frame.size.width &&
           y < frame.origin.y + frame.size.height;
}

// A minimised window is off the screen, with everything in it.
bool isMinimized(const SimulatedNode& node) {
    const auto found = node.attributes.find(AXAttribute::minimized);
    const bool* minimized = found == node.attributes.end() ? nullptr : found->second.value.asBoolean();
    return minimized && *minimized;
}

} // namespace

std::optional<SimulatedNodeId> SimulatedHitTest::elementAt(double x, double y,
                                                           std::optional<std::int32_t> pid) const {
    if (pid) {
        const auto root = store_.appRoot(*pid);
        return root ? deepestIn(*root, x, y) : std::nullopt;
    }
    for (const std::int32_t candidate : sessionOrder()) {
        if (const auto hit = deepestIn(store_.app(candidate)->root, x, y)) {
            return hit;
        }
    }
    return std::nullopt;
}

std::optional<SimulatedNodeId> SimulatedHitTest::menuElementAt(double x, double y) const {
    const auto pid = store_.focusedApplication();
    const SimulatedElementStore::App* app = pid ? store_.app(*pid) : nullptr;
    if (!app) {
        return std::nullopt;
    }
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
            return within(child, x, y);
        }
    }
    return std::nullopt;
}

std::optional<SimulatedNodeId> SimulatedHitTest::within(SimulatedNodeId node, double x, double y) const {
    const SimulatedNode* n = store_.node(node);
    const std::optional<Rect> frame = n ? n->frame() : std::nullopt;
    if (!frame || !contains(*frame, x, y)) {
        return std::nullopt;
    }
    return deepestIn(node, x, y).value_or(node);
}

std::optional<SimulatedNodeId> SimulatedHitTest::deepestIn(SimulatedNodeId root, double x, double y) const {
    if (!store_.isAlive(root)) {
        return std::nullopt;
    }
    std::set<SimulatedNodeId> visited{root};
    const std::function<std::optional<SimulatedNodeId>(SimulatedNodeId)> deepest =
        [&](SimulatedNodeId id) -> std::optional<SimulatedNodeId> {
        for (const SimulatedNodeId child : store_.node(id)->children) {
            const SimulatedNode* c = store_.node(child);
            if (!c || isMinimized(*c) || !visited.insert(child).second) {
                continue;
            }
            const std::optional<Rect> frame = c->frame();
            if (frame && !contains(*frame, x, y)) {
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

std::vector<std::int32_t> SimulatedHitTest::sessionOrder() const {
    std::vector<std::int32_t> order;
    const auto add = [&](std::int32_t pid) {
        if (store_.app(pid) && std::find(order.begin(), order.end(), pid) == order.end()) {
            order.push_back(pid);
        }
    };
    if (const auto focused = store_.focusedApplication()) {
        add(*focused);
    }
    std::for_each(store_.applicationOrder().begin(), store_.applicationOrder().end(), add);
    for (auto app = store_.apps().rbegin(); app != store_.apps().rend(); ++app) {
        add(app->first);
    }
    return order;
}

} // namespace kestrio::Platform
