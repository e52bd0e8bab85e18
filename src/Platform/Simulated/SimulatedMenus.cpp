/*
 * Opens and closes simulated submenus by editing store nodes and each app's stack of open items.
 * Opening pushes the item, lists its submenu among its children and marks it selected; closing
 * pops it and every item opened after it, undoing both. Before pushing, open closes every stack
 * entry that is not on the new item's parent chain, so the stack stays a chain of menus each
 * opened from the one below.
 */
#include "Platform/Simulated/SimulatedMenus.h"

#include "Platform/AXNames.h"

#include <algorithm>
#include <set>

namespace kestrio::Platform {

void SimulatedMenus::open(SimulatedNodeId item) {
    SimulatedNode* n = store_.node(item);
    if (!n || n->submenu == 0) {
        return;
    }
    SimulatedElementStore::App* app = store_.app(n->pid);
    if (!app) {
        return;
    }
    // Walks primary parents up from the item, counting the item itself; the seen set ends the walk
    // if the parents ever loop.
    const auto isAncestor = [&](SimulatedNodeId ancestor) {
        std::set<SimulatedNodeId> seen;
        for (const SimulatedNode* at = n; at && seen.insert(at->id).second; at = store_.node(at->parent)) {
            if (at->id == ancestor) {
                return true;
            }
        }
        return false;
    };
    // Closes from the top down until the top is on the item's parent chain: sibling menus close,
    // the menus it opens from stay.
    while (!app->openItems.empty() && !isAncestor(app->openItems.back())) {
        close(app->openItems.back());
    }
    // Already open; being its own ancestor, it survived the loop above.
    if (std::find(app->openItems.begin(), app->openItems.end(), item) != app->openItems.end()) {
        return;
    }
    // Guards against listing the submenu twice.
    if (std::find(n->children.begin(), n->children.end(), n->submenu) == n->children.end()) {
        n->children.push_back(n->submenu);
    }
    n->attributes[AXAttribute::selected] = SimulatedAttribute{AXValue::ofBoolean(true)};
    app->openItems.push_back(item);
}

void SimulatedMenus::close(SimulatedNodeId item) {
    const SimulatedNode* n = store_.node(item);
    // A cancel may arrive after its app ended: there is no menu left to close.
    SimulatedElementStore::App* app = n ? store_.app(n->pid) : nullptr;
    if (!app) {
        return;
    }
    const auto at = std::find(app->openItems.begin(), app->openItems.end(), item);
    if (at == app->openItems.end()) {
        return;
    }
    // Everything from this item up is closed, newest first: with the stack [A, B, C], closing B
    // unselects C, then B, and leaves [A].
    const auto first = static_cast<std::size_t>(at - app->openItems.begin());
    for (std::size_t index = app->openItems.size(); index-- > first;) {
        SimulatedNode& open = *store_.node(app->openItems[index]);
        std::erase(open.children, open.submenu);
        open.attributes[AXAttribute::selected] = SimulatedAttribute{AXValue::ofBoolean(false)};
    }
    app->openItems.resize(first);
}

void SimulatedMenus::closeAll(std::int32_t pid) {
    const SimulatedElementStore::App* app = store_.app(pid);
    if (app && !app->openItems.empty()) {
        // Closing the bottom entry closes every entry above it.
        close(app->openItems.front());
    }
}

} // namespace kestrio::Platform
