/*
 * Scrolls the tables, outlines and lists inside a scroll area by moving their rows' frames in the
 * element store, then rewrites each collection's visible-rows attribute. `scroll` climbs from the
 * node through its parents to the nearest scroll area and hands each collection among that area's
 * descendants to `scrollCollection`. That method measures the box around the collection's rows,
 * limits the wanted shift with `allowedShift` so the rows stay within the view, and moves every
 * row by that same amount. The store is reached through a reference, with no locking here.
 */
#include "Platform/Simulated/SimulatedScrolling.h"

#include "Platform/AXNames.h"

#include <algorithm>
#include <array>
#include <set>
#include <vector>

namespace kestrio::Platform {

namespace {

constexpr std::array<std::string_view, 3> scrollingCollections = {AXRole::table, AXRole::outline,
                                                                  AXRole::list};

bool isScrollingCollection(std::string_view role) {
    return std::find(scrollingCollections.begin(), scrollingCollections.end(), role) !=
           scrollingCollections.end();
}

// How far content spanning [first, last] may move (positive: down or right) within a view spanning
// [viewFirst, viewLast]: no further than brings either end of the content to the same end of the view.
// Content that fits its view stays.
double allowedShift(double wanted, double first, double last, double viewFirst, double viewLast) {
    // Example: a view spanning [0, 100] over content spanning [0, 300] gives least -200 and most
    // 0, so a wanted -50 moves by -50 and a wanted -500 stops at -200, where the last row's end
    // meets the view's end. Content spanning [10, 60] gives least 40 above most -10, so it stays.
    const double least = viewLast - last;
    const double most = viewFirst - first;
    return least <= most ? std::clamp(wanted, least, most) : 0;
}

// Open intervals: rects that only share an edge do not intersect, so a row scrolled exactly to the
// view's edge is left out of the visible rows.
bool intersects(const Rect& a, const Rect& b) {
    return a.origin.x < b.origin.x + b.size.width && b.origin.x < a.origin.x + a.size.width &&
           a.origin.y < b.origin.y + b.size.height && b.origin.y < a.origin.y + a.size.height;
}

} // namespace

bool SimulatedScrolling::scroll(SimulatedNodeId node, double dx, double dy) {
    // The walk stops when a node repeats, so a cycle of parents cannot loop forever.
    std::set<SimulatedNodeId> seen;
    const SimulatedNode* area = store_.node(node);
    while (area && area->role() != AXRole::scrollArea && seen.insert(area->id).second) {
        area = store_.node(area->parent);
    }
    // The loop can also end on a repeated node that is not a scroll area, so the role is checked
    // again.
    if (!area || area->role() != AXRole::scrollArea) {
        return false;
    }
    // Each collection found scrolls by the same deltas, each clamped against its own rows and
    // view.
    for (const SimulatedNodeId id : store_.descendants(area->id)) {
        const SimulatedNode* n = store_.node(id);
        if (n && isScrollingCollection(n->role())) {
            scrollCollection(id, dx, dy);
        }
    }
    return true;
}

void SimulatedScrolling::scrollCollection(SimulatedNodeId collection, double dx, double dy) {
    // A collection without a frame has no view, so its rows and its visible rows are left as they
    // were.
    const std::optional<Rect> view = store_.node(collection)->frame();
    if (!view) {
        return;
    }
    std::vector<std::pair<SimulatedNodeId, Rect>> rows;
    // Only direct children with the row role and a frame count; other children neither move nor
    // appear in the visible rows.
    for (const SimulatedNodeId child : store_.node(collection)->children) {
        const SimulatedNode* row = store_.node(child);
        if (row && row->role() == AXRole::row && row->frame()) {
            rows.emplace_back(child, *row->frame());
        }
    }
    if (rows.empty()) {
        return;
    }
    Rect content = rows.front().second;
    for (const auto& [row, frame] : rows) {
        // Right and bottom are taken before the origin is overwritten below, since they need the
        // old origin. Rows spanning y 0..20 and 20..40 give content y 0..40.
        const double right =
            std::max(content.origin.x + content.size.width, frame.origin.x + frame.size.width);
        const double bottom =
            std::max(content.origin.y + content.size.height, frame.origin.y + frame.size.height);
        content.origin = {std::min(content.origin.x, frame.origin.x),
                          std::min(content.origin.y, frame.origin.y)};
        content.size = {right - content.origin.x, bottom - content.origin.y};
    }
    const double sx = allowedShift(dx, content.origin.x, content.origin.x + content.size.width,
                                   view->origin.x, view->origin.x + view->size.width);
    const double sy = allowedShift(dy, content.origin.y, content.origin.y + content.size.height,
                                   view->origin.y, view->origin.y + view->size.height);
    std::vector<AXValue> visible;
    for (const auto& [row, frame] : rows) {
        // The store is only touched when there is a shift, but the visible rows are recomputed
        // either way.
        if (sx != 0 || sy != 0) {
            store_.move(row, sx, sy);
        }
        // The position is derived from the frame read before the move rather than read back from
        // the store.
        const Rect moved{{frame.origin.x + sx, frame.origin.y + sy}, frame.size};
        if (intersects(moved, *view)) {
            visible.push_back(AXValue::ofElement(store_.handle(row)));
        }
    }
    store_.setAttribute(collection, AXAttribute::visibleRows, AXValue::ofArray(std::move(visible)), false);
}

} // namespace kestrio::Platform
