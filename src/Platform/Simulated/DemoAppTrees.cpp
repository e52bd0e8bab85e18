/*
 * Shared helpers that the demo apps' launch hooks use to lay out accessibility trees. They find or
 * make a window, read frames back from AXPosition and AXSize, and add title-bar buttons, a menu
 * bar with its menus, menu items and nested menus. They also write text into an element found by
 * its identifier. Each layout is computed from frames already stored on nodes, so a helper depends
 * on the frames that earlier calls set, and a menu grows as its items are added. The screen is
 * taken as 1440 wide, with a 24-high menu bar.
 */
#include "Platform/Simulated/DemoAppTrees.h"

namespace kestrio::Platform::DemoAppTrees {

namespace {

constexpr double screenWidth = 1440;
constexpr double menuBarHeight = 24;
constexpr double menuWidth = 220;
constexpr double menuItemHeight = 22;
constexpr double menuPadding = 4;

} // namespace

SimulatedNodeBuilder firstWindow(SimulatedAccessibility& accessibility, std::int32_t pid) {
    // If the pid has no app root, node 0 is searched and used as the parent.
    const SimulatedNodeId app = accessibility.appRoot(pid).value_or(0);
    for (const SimulatedNodeId child : accessibility.children(app)) {
        const auto role = accessibility.attribute(child, "AXRole");
        // Only the first child whose role is the text "AXWindow" is returned.
        if (role && role->asText() && *role->asText() == "AXWindow") {
            return {accessibility, child};
        }
    }
    // An app launched without windows gets one, so its contents have somewhere to live.
    SimulatedNodeBuilder window(accessibility, accessibility.addNode(app, "AXWindow"));
    window.subrole("AXStandardWindow").frame({{100, 100}, {640, 480}});
    return window;
}

Rect frameOf(const SimulatedAccessibility& accessibility, SimulatedNodeId node) {
    const auto position = accessibility.attribute(node, "AXPosition");
    const auto size = accessibility.attribute(node, "AXSize");
    Rect frame;
    // A missing or non-point position leaves the default origin; a size is handled the same way.
    if (position && position->asPoint()) {
        frame.origin = *position->asPoint();
    }
    if (size && size->asSize()) {
        frame.size = *size->asSize();
    }
    return frame;
}

void addTitleBarButtons(SimulatedDesktop& desktop, SimulatedNodeBuilder window) {
    const Rect frame = frameOf(window.accessibility(), window.id());
    // Handlers hold only a weak pointer, so a button does not keep the desktop alive; once the
    // desktop is gone, the tree still changes but its window list is left alone.
    const std::weak_ptr<SimulatedDesktop> weakDesktop = desktop.weak_from_this();
    struct Button {
        const char* subrole;
        const char* description;
        SimulatedAccessibility::ActionHandler press;
    };
    const std::vector<Button> buttons = {
        {"AXCloseButton", "close button",
         [weakDesktop](SimulatedAccessibility& ax, SimulatedNodeId button) {
             const SimulatedNodeId closing = ax.parent(button).value_or(0);
             // The bound window id is read before killSubtree removes the window's nodes.
             const std::optional<std::uint32_t> listed = ax.boundWindow(closing);
             ax.killSubtree(closing);
             const auto owner = weakDesktop.lock();
             if (owner && listed) {
                 owner->removeWindow(*listed);
             }
             return AXError::success;
         }},
        {"AXMinimizeButton", "minimize button",
         [weakDesktop](SimulatedAccessibility& ax, SimulatedNodeId button) {
             const SimulatedNodeId window = ax.parent(button).value_or(0);
             // Minimising keeps the element in the tree, marked minimised, and takes its listed
             // window off screen.
             ax.setAttribute(window, "AXMinimized", AXValue::ofBoolean(true), true);
             const auto owner = weakDesktop.lock();
             if (const auto listed = ax.boundWindow(window); owner && listed) {
                 owner->setWindowOnScreen(*listed, false);
             }
             return AXError::success;
         }},
        {"AXZoomButton", "full screen button", {}},
    };
    // Buttons are 14 square, 6 below the window's top, starting 8 in and spaced 20 apart: a window
    // at x 100 puts them at 108, 128 and 148.
    double x = frame.origin.x + 8;
    for (const Button& spec : buttons) {
        SimulatedNodeBuilder button = window.add("AXButton");
        button.subrole(spec.subrole)
            .description(spec.description)
            .control({{x, frame.origin.y + 6}, {14, 14}});
        button.actions({"AXPress"});
        if (spec.press) {
            button.onAction("AXPress", spec.press);
        }
        x += 20;
    }
}

std::vector<SimulatedNodeBuilder> addMenuBar(SimulatedNodeBuilder app,
                                             const std::vector<std::string>& titles) {
    SimulatedNodeBuilder bar = app.add("AXMenuBar");
    bar.frame({{0, 0}, {screenWidth, menuBarHeight}});
    std::vector<SimulatedNodeBuilder> menus;
    double x = 10;
    for (const std::string& title : titles) {
        // The width is 16 plus 8 per byte of the title: "Calculator" is 96 wide, so "Edit" starts
        // at 106.
        const double width = 16 + 8 * static_cast<double>(title.size());
        SimulatedNodeBuilder item = bar.add("AXMenuBarItem");
        item.title(title).control({{x, 0}, {width, menuBarHeight}}).actions({"AXPress", "AXCancel"});
        item.attribute("AXSelected", AXValue::ofBoolean(false));
        SimulatedNodeBuilder menu = item.submenu();
        // Each closed menu starts just below its item and is only as tall as its top and bottom
        // padding (8); addMenuItem grows it.
        menu.frame({{x, menuBarHeight}, {menuWidth, 2 * menuPadding}});
        menus.push_back(menu);
        x += width;
    }
    return menus;
}

SimulatedNodeBuilder addMenuItem(SimulatedNodeBuilder menu, std::string title,
                                 SimulatedAccessibility::ActionHandler onChoose) {
    SimulatedAccessibility& ax = menu.accessibility();
    const Rect frame = frameOf(ax, menu.id());
    // The index is the number of children before this item is added, so the items stack down from
    // the top padding.
    const auto index = static_cast<double>(ax.children(menu.id()).size());
    SimulatedNodeBuilder item = menu.add("AXMenuItem");
    item.title(std::move(title))
        .control({{frame.origin.x, frame.origin.y + menuPadding + index * menuItemHeight},
                  {menuWidth, menuItemHeight}})
        .enabled(true)
        .attribute("AXMenuItemMarkChar", AXValue())
        .actions({"AXPress", "AXCancel"});
    if (onChoose) {
        item.onAction("AXPress", std::move(onChoose));
    }
    // A second item (index 1) makes the menu 8 + 2 × 22 = 52 high.
    menu.frame({frame.origin, {menuWidth, 2 * menuPadding + (index + 1) * menuItemHeight}});
    return item;
}

SimulatedNodeBuilder addNestedMenu(SimulatedNodeBuilder item) {
    const Rect frame = frameOf(item.accessibility(), item.id());
    SimulatedNodeBuilder menu = item.submenu();
    // The menu starts at the item's right edge and 4 above it, so its first item, after the
    // padding, lines up with the item.
    menu.frame(
        {{frame.origin.x + frame.size.width, frame.origin.y - menuPadding}, {menuWidth, 2 * menuPadding}});
    return menu;
}

void showText(SimulatedAccessibility& accessibility, std::int32_t pid, const char* identifier,
              std::string text) {
    // Does nothing when no element of that pid has the identifier.
    if (const auto node = accessibility.findByIdentifier(pid, identifier)) {
        accessibility.setAttribute(*node, "AXValue", AXValue::ofText(std::move(text)));
    }
}

} // namespace kestrio::Platform::DemoAppTrees
