/*
 * Builds what one app visibly shows from its element tree. look walks the root's direct children,
 * turning each framed window into a SimulatedWindowLook and the framed menu bar into bar entries.
 * collect then descends below each of them depth first, clipping every frame by what its ancestors
 * let through. Menu nodes met anywhere are set aside and handed to collectMenus, which appends
 * their looks after everything else, so a submenu follows the menu it opened from. One visited set
 * is shared by every pass, so a node listed under several parents is drawn once, by the first pass
 * that reaches it.
 */
#include "Platform/Simulated/SimulatedAppearance.h"

#include "Platform/AXNames.h"

#include <algorithm>

namespace kestrio::Platform {

namespace {

// The part both rectangles cover; an empty one (zero size) when they do not overlap.
Rect intersection(const Rect& a, const Rect& b) {
    const double left = std::max(a.origin.x, b.origin.x);
    const double top = std::max(a.origin.y, b.origin.y);
    const double right = std::min(a.origin.x + a.size.width, b.origin.x + b.size.width);
    const double bottom = std::min(a.origin.y + a.size.height, b.origin.y + b.size.height);
    // Written as !(a > b) so NaN coordinates also count as no overlap; e.g. a spanning x 0..10 and
    // b spanning 10..20 give left 10 and right 10, so the result is empty.
    if (!(right > left) || !(bottom > top)) {
        return {};
    }
    return {{left, top}, {right - left, bottom - top}};
}

// A zero, negative or NaN width or height all count as empty.
bool isEmpty(const Rect& rect) {
    return !(rect.size.width > 0) || !(rect.size.height > 0);
}

// How tall the band of a table's column titles is.
constexpr double headerHeight = 24;

} // namespace

SimulatedAppLook SimulatedAppearance::look(std::int32_t pid) const {
    SimulatedAppLook look;
    const SimulatedNode* root = store_.liveRoot(pid);
    if (!root) {
        return look;
    }
    // The root starts as visited, so a child that lists the root back cannot re-enter it.
    std::unordered_set<SimulatedNodeId> visited{root->id};
    std::vector<SimulatedNodeId> menus;
    for (const SimulatedNodeId child : root->children) {
        const SimulatedNode* node = store_.node(child);
        if (!node || visited.contains(child)) {
            continue;
        }
        const std::optional<Rect> frame = node->frame();
        // At this top level a child without a frame is dropped with everything below it, unlike
        // deeper levels, where frameless nodes are looked through.
        if (!frame) {
            continue;
        }
        visited.insert(child);
        // Only windows and menu bars are drawn; other framed children of the root are still marked
        // visited, so no later pass draws them.
        if (node->role() == AXRole::window) {
            SimulatedWindowLook window;
            window.windowId = node->windowId;
            const auto title = store_.attribute(child, AXAttribute::title);
            window.title = title && title->asText() ? *title->asText() : std::string();
            window.frame = *frame;
            collect(child, *frame, window.elements, menus, visited);
            look.windows.push_back(std::move(window));
        } else if (node->role() == AXRole::menuBar) {
            // The bar is its own first entry, clipped only to its own frame, and its items follow
            // it.
            look.menuBar.push_back(lookOf(child, *frame, *frame));
            collect(child, *frame, look.menuBar, menus, visited);
        }
    }
    // Menus come last, after the windows and the bar have claimed their nodes.
    collectMenus(std::move(menus), look, visited);
    return look;
}

void SimulatedAppearance::collect(SimulatedNodeId from, const Rect& clip,
                                  std::vector<SimulatedElementLook>& into,
                                  std::vector<SimulatedNodeId>& menus,
                                  std::unordered_set<SimulatedNodeId>& visited) const {
    // Depth first with a stack of its own, parents before children: a tree of any depth is safe.
    std::vector<std::pair<SimulatedNodeId, Rect>> pending;
    // Children are pushed in reverse, so the first child is popped first and document order is
    // kept; each carries the clip of the parent it was reached through.
    const auto pushChildren = [&](SimulatedNodeId id, const Rect& within) {
        const std::vector<SimulatedNodeId>& children = store_.node(id)->children;
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            pending.emplace_back(*child, within);
        }
    };
    pushChildren(from, clip);
    while (!pending.empty()) {
        const auto [id, within] = pending.back();
        pending.pop_back();
        const SimulatedNode* node = store_.node(id);
        // insert answers false for a node already drawn, so shared or cyclic listings stop here.
        if (!node || !visited.insert(id).second) {
            continue;
        }
        // A menu is not clipped to the window that lists it: it is deferred to the open-menus
        // pass, and its children are not walked now.
        if (node->role() == AXRole::menu) {
            menus.push_back(id);
            continue;
        }
        const std::optional<Rect> frame = node->frame();
        if (!frame) {
            // Looked through: the children inherit the unchanged clip.
            pushChildren(id, within);
            continue;
        }
        const Rect visible = intersection(*frame, within);
        // Nothing of it shows, so its whole subtree is dropped; e.g. a row at y 500 in a table
        // clipped to y 0..400.
        if (isEmpty(visible)) {
            continue;
        }
        // The look gets the full frame and the clip, while the children get only the narrowed
        // visible part.
        into.push_back(lookOf(id, *frame, within));
        pushChildren(id, visible);
    }
}

void SimulatedAppearance::collectMenus(std::vector<SimulatedNodeId> menus, SimulatedAppLook& look,
                                       std::unordered_set<SimulatedNodeId>& visited) const {
    // Menus opened from a menu join the end of the list, so each comes after the one it opened from.
    for (std::size_t index = 0; index < menus.size(); ++index) {
        // Indexed rather than iterated, because collect may append to menus and reallocate the
        // vector.
        const SimulatedNodeId menu = menus[index];
        const std::optional<Rect> frame = store_.node(menu)->frame();
        if (!frame) {
            continue;
        }
        // A menu is clipped only to its own frame, never to the place that listed it.
        look.openMenus.push_back(lookOf(menu, *frame, *frame));
        collect(menu, *frame, look.openMenus, menus, visited);
    }
}

SimulatedElementLook SimulatedAppearance::lookOf(SimulatedNodeId id, const Rect& frame,
                                                 const Rect& within) const {
    // A missing or non-text value reads as an empty string.
    const auto text = [&](std::string_view name) {
        const auto value = store_.attribute(id, name);
        return value && value->asText() ? *value->asText() : std::string();
    };
    const auto number = [&](std::string_view name) -> std::optional<double> {
        const auto value = store_.attribute(id, name);
        return value ? value->asDouble() : std::nullopt;
    };
    SimulatedElementLook look;
    look.role = std::string(store_.node(id)->role());
    look.subrole = text(AXAttribute::subrole);
    look.frame = frame;
    look.visible = intersection(frame, within);
    look.title = text(AXAttribute::title);
    look.text = text(AXAttribute::value);
    look.number = number(AXAttribute::value);
    look.placeholder = text(AXAttribute::placeholderValue);
    look.minValue = number(AXAttribute::minValue);
    look.maxValue = number(AXAttribute::maxValue);
    // True only when AXSelected reads as exactly 1; an absent value counts as 0.
    look.selected = number(AXAttribute::selected).value_or(0) == 1.0;
    // A triangle's state is read from its parent, the row, not from the triangle itself.
    if (look.role == AXRole::disclosureTriangle) {
        const auto disclosing = store_.attribute(store_.node(id)->parent, AXAttribute::disclosing);
        look.disclosing = disclosing && disclosing->asBoolean() && *disclosing->asBoolean();
    }
    // Empty for any element without an AXColumnTitles array, and then no header band is computed.
    look.columnTitles = columnTitlesOf(id, frame);
    if (!look.columnTitles.empty()) {
        // The band is headerHeight tall, directly above the frame: a frame at y 100 gives a band
        // from y 76 to 100, clipped by the same ancestors as the element.
        look.headerVisible = intersection(
            {{frame.origin.x, frame.origin.y - headerHeight}, {frame.size.width, headerHeight}}, within);
    }
    return look;
}

std::vector<SimulatedElementLook::ColumnTitle> SimulatedAppearance::columnTitlesOf(SimulatedNodeId table,
                                                                                   const Rect& frame) const {
    std::vector<SimulatedElementLook::ColumnTitle> columns;
    // Non-text entries are dropped, so boxes are indexed by the text titles only.
    const auto titles = store_.attribute(table, AXAttribute::columnTitles);
    if (!titles || !titles->asArray()) {
        return columns;
    }
    for (const AXValue& title : *titles->asArray()) {
        if (title.asText()) {
            columns.push_back({*title.asText(), {}});
        }
    }
    // Where the first row's cells stand, column by column.
    std::vector<Rect> cells;
    // Only the first child with the row role counts; the loop stops after it even when it has no
    // framed cells.
    for (const SimulatedNodeId child : store_.node(table)->children) {
        const SimulatedNode* row = store_.node(child);
        if (!row || row->role() != AXRole::row) {
            continue;
        }
        for (const SimulatedNodeId cell : row->children) {
            const SimulatedNode* c = store_.node(cell);
            // Dead cells and cells without a frame are skipped, which can leave fewer cells than
            // titles.
            if (const std::optional<Rect> cellFrame = c ? c->frame() : std::nullopt) {
                cells.push_back(*cellFrame);
            }
        }
        break;
    }
    const double top = frame.origin.y - headerHeight;
    // The max with 1 keeps the division away from zero when there are no titles, and the loop
    // below then does nothing.
    const double share = frame.size.width / static_cast<double>(std::max<std::size_t>(columns.size(), 1));
    for (std::size_t index = 0; index < columns.size(); ++index) {
        // Cell positions are used only when the first row has at least as many framed cells as
        // titles, and extra cells are ignored; otherwise the shares are even: a width of 300 with
        // 3 titles gives boxes at x+0, x+100 and x+200, each 100 wide.
        columns[index].box =
            cells.size() >= columns.size()
                ? Rect{{cells[index].origin.x, top}, {cells[index].size.width, headerHeight}}
                : Rect{{frame.origin.x + share * static_cast<double>(index), top}, {share, headerHeight}};
    }
    return columns;
}

} // namespace kestrio::Platform
