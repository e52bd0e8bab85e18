#pragma once

#include "Platform/Geometry.h"
#include "Platform/Simulated/SimulatedElementStore.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace kestrio::Platform {

// One element as a person sees it: what its app's tree says about it at one instant. Frames are in
// global screen points, as the tree holds them.
struct SimulatedElementLook {
    std::string role;
    std::string subrole;
    Rect frame;
    // The part of the frame the element's window (or menu) and its framed ancestors let through: a
    // row scrolled out of its table has none. Never larger than the frame.
    Rect visible;
    std::string title;
    std::string text;             // "AXValue" when it is a text
    std::optional<double> number; // "AXValue" when it is a number or a flag
    std::string placeholder;
    std::optional<double> minValue;
    std::optional<double> maxValue;
    bool selected = false;
    // A disclosure triangle: the row that holds it shows what is below it ("AXDisclosing").
    bool disclosing = false;
    // A table's "AXColumnTitles", each with the box it heads in a band just above the table's frame:
    // over its column's cell in the first row, or an even share of the width when the first row has
    // no cell for every title.
    struct ColumnTitle {
        std::string title;
        Rect box;
    };
    std::vector<ColumnTitle> columnTitles;
    // The part of that band the element's framed ancestors let through.
    Rect headerVisible;
};

// A window element with what is drawn in it, parents before their children.
struct SimulatedWindowLook {
    // The window-list entry the window element stands for; 0 when it stands for none.
    std::uint32_t windowId = 0;
    std::string title;
    Rect frame;
    std::vector<SimulatedElementLook> elements;
};

// What one app shows: its windows (in the order the app lists them), its menu bar with its items, and
// the menus open now, each menu before the menus opened from it.
struct SimulatedAppLook {
    std::vector<SimulatedWindowLook> windows;
    std::vector<SimulatedElementLook> menuBar;
    std::vector<SimulatedElementLook> openMenus;
};

// Reads an app's looks from its tree: the live elements its windows, menu bar and open menus list,
// each clipped to its window (or menu) and framed ancestors; an element nothing of which shows is left
// out with everything below it. An element without a frame is looked through: its children are
// clipped as it was. A menu listed anywhere (an open submenu) belongs to the open menus, not to the
// window or bar that lists it.
//
// Plain code on the store: the caller holds the accessibility lock.
class SimulatedAppearance {
public:
    explicit SimulatedAppearance(const SimulatedElementStore& store) : store_(store) {}

    // Empty for a pid without a tree.
    SimulatedAppLook look(std::int32_t pid) const;

private:
    // `within`: what the element's window (or menu) and framed ancestors let through.
    SimulatedElementLook lookOf(SimulatedNodeId id, const Rect& frame, const Rect& within) const;
    std::vector<SimulatedElementLook::ColumnTitle> columnTitlesOf(SimulatedNodeId table,
                                                                  const Rect& frame) const;
    // Appends the looks of the node's listed descendants to `into`, and menus to `menus`.
    void collect(SimulatedNodeId id, const Rect& clip, std::vector<SimulatedElementLook>& into,
                 std::vector<SimulatedNodeId>& menus, std::unordered_set<SimulatedNodeId>& visited) const;
    // The menus' looks and everything in them, each followed later by the menus opened from it.
    void collectMenus(std::vector<SimulatedNodeId> menus, SimulatedAppLook& look,
                      std::unordered_set<SimulatedNodeId>& visited) const;

    const SimulatedElementStore& store_;
};

} // namespace kestrio::Platform
