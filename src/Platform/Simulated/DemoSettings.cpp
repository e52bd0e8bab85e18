/*
 * Builds the demo settings app's accessibility tree at launch: a menu bar, a sidebar outline whose
 * sections show and hide their pages, a pane of controls, a 300-row history table and an update
 * status that changes on a timer. Handlers that run after the build, such as the theme items and
 * the update check, find their targets by identifier under the app's pid. Layout lives in
 * layOutOutline and scrollHistory, which set frames, children and row-list attributes together, so
 * every change of disclosure or scroll goes through them. settings is the entry point, and the
 * rest are helpers in an anonymous namespace.
 */
#include "Platform/Simulated/DemoAppTrees.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace kestrio::Platform::DemoAppTrees {

namespace {

// Shared by the outline and the history table. Each row is this tall, so the history shows 12 × 24
// = 288 units of rows.
constexpr double rowHeight = 24;
constexpr int historyRows = 300;
constexpr int historyVisibleRows = 12;
// How far the volume slider moves for one increment or decrement action, on its 0–100 scale.
constexpr double volumeStep = 10;
// The lowest auto-lock value: writes below it fail, and steps stop at it.
constexpr std::int64_t autoLockMinimum = 1;

// Returns an empty string when the node has no AXRole or the role is not text, so callers can
// compare it without checking.
std::string roleOf(const SimulatedAccessibility& ax, SimulatedNodeId node) {
    const auto role = ax.attribute(node, "AXRole");
    return role && role->asText() ? *role->asText() : std::string();
}

// Wraps each node's handle as an element value, in the given order, for attributes such as AXRows
// and AXVisibleRows.
AXValue elementList(const SimulatedAccessibility& ax, const std::vector<SimulatedNodeId>& nodes) {
    std::vector<AXValue> items;
    for (const SimulatedNodeId node : nodes) {
        items.push_back(AXValue::ofElement(ax.handle(node)));
    }
    return AXValue::ofArray(std::move(items));
}

// --- The sidebar outline ---------------------------------------------------------------------------

// Shows the rows of the outline that their sections let through: every top-level row, and the
// rows below a section that is disclosing. Rows keep their order of creation.
void layOutOutline(SimulatedAccessibility& ax, SimulatedNodeId outline) {
    const Rect frame = frameOf(ax, outline);
    std::vector<SimulatedNodeId> shown;
    // Each top-level row sets this flag, and the rows after it read it, so a page row follows the
    // open state of the nearest section above it. A section with no AXDisclosing counts as closed.
    bool sectionOpen = false;
    // Rows come from the owned nodes, not the children, because the children are replaced below
    // with only the shown rows. The owned list still holds hidden rows, so they can appear again.
    for (const SimulatedNodeId row : ax.ownedNodes(outline)) {
        // Nodes that are not rows, and rows that are no longer alive, take no place in the layout.
        if (roleOf(ax, row) != "AXRow" || !ax.isAlive(row)) {
            continue;
        }
        const auto level = ax.attribute(row, "AXDisclosureLevel");
        const bool topLevel = !level || level->asDouble().value_or(0) == 0;
        if (topLevel) {
            const auto disclosing = ax.attribute(row, "AXDisclosing");
            sectionOpen = disclosing && disclosing->asBoolean() && *disclosing->asBoolean();
        }
        if (!topLevel && !sectionOpen) {
            continue;
        }
        // Shown rows stack from the top with no gaps. With General open at start, its two pages
        // become rows 1 and 2, and Network lands at 3 × 24 = 72.
        const Rect rowFrame{{frame.origin.x, frame.origin.y + static_cast<double>(shown.size()) * rowHeight},
                            {frame.size.width, rowHeight}};
        ax.setFrame(row, rowFrame);
        // The triangle and title were built at y = 0. Here they move 4 below the row top, keeping
        // their x and size. An activation point, where one exists, moves to the new centre.
        for (const SimulatedNodeId part : ax.ownedNodes(row)) {
            const Rect old = frameOf(ax, part);
            ax.setFrame(part, {{old.origin.x, rowFrame.origin.y + 4}, old.size});
            if (ax.attribute(part, "AXActivationPoint")) {
                ax.setAttribute(part, "AXActivationPoint",
                                AXValue::ofPoint({old.origin.x + old.size.width / 2,
                                                  rowFrame.origin.y + 4 + old.size.height / 2}));
            }
        }
        shown.push_back(row);
    }
    // Hidden rows drop out of the children, and the row count and both row lists match what is
    // shown.
    ax.setChildren(outline, shown);
    ax.setAttribute(outline, "AXRows", elementList(ax, shown));
    ax.setAttribute(outline, "AXVisibleRows", elementList(ax, shown));
    ax.setAttribute(outline, "AXRowCount", AXValue::ofInteger(static_cast<std::int64_t>(shown.size())));
}

// Writes the flag with the given settable state, then lays out the owning outline again so its
// pages appear or vanish. Always reports success.
AXError setDisclosing(SimulatedAccessibility& ax, SimulatedNodeId row, bool disclosing,
                      bool settable = true) {
    ax.setAttribute(row, "AXDisclosing", AXValue::ofBoolean(disclosing), settable);
    if (const auto outline = ax.parent(row)) {
        layOutOutline(ax, *outline);
    }
    return AXError::success;
}

// One sidebar section: its page titles and whether it starts open. A section with no pages gets no
// disclosure state and no triangle.
struct Section {
    const char* title;
    std::vector<const char*> pages;
    bool open;
    // Whether "AXDisclosing" takes a write; when not, only the disclosure triangle opens the section.
    bool settable = true;
};

void addSidebar(SimulatedNodeBuilder window, const Rect& frame) {
    SimulatedAccessibility& ax = window.accessibility();
    SimulatedNodeBuilder scroll = window.add("AXScrollArea");
    scroll.frame({{frame.origin.x, frame.origin.y + 28}, {200, frame.size.height - 28}});
    SimulatedNodeBuilder outline = scroll.add("AXOutline");
    outline.identifier(settingsSidebar)
        .description("Sidebar")
        .frame({{frame.origin.x, frame.origin.y + 28}, {200, frame.size.height - 28}})
        .attribute("AXColumnCount", AXValue::ofInteger(1));

    // Accounts is the only section whose AXDisclosing refuses writes. Privacy has no pages, so it
    // is a plain row.
    const std::vector<Section> sections = {
        {"General", {"Appearance", "Sounds"}, true},
        {"Network", {"Wi-Fi", "Ethernet"}, false},
        {"Privacy", {}, false},
        {"Accounts", {"iCloud", "Mail"}, false, false},
    };
    // A section row: its disclosure triangle (when it has pages), then its title.
    const auto addRow = [&](const std::string& title, int level, std::optional<bool> open, bool settable) {
        // Rows are added detached under the outline, so the outline owns them while layOutOutline
        // decides which ones are its children.
        SimulatedNodeBuilder row(ax, ax.addDetachedNode(outline.id(), "AXRow"));
        row.subrole("AXOutlineRow")
            .attribute("AXDisclosureLevel", AXValue::ofInteger(level))
            .attribute("AXSelected", AXValue::ofBoolean(false), true);
        // A row with no open value has neither AXDisclosing nor a triangle: every page, and the
        // Privacy row.
        if (open) {
            row.attribute("AXDisclosing", AXValue::ofBoolean(*open), settable);
        }
        if (open && settable) {
            row.onWrite("AXDisclosing",
                        [](SimulatedAccessibility& sim, SimulatedNodeId id, const AXValue& value) {
                            // A written value that is not a boolean is refused with
                            // illegalArgument, and nothing changes.
                            return value.asBoolean() ? setDisclosing(sim, id, *value.asBoolean())
                                                     : AXError::illegalArgument;
                        });
        }
        if (open) {
            row.add("AXDisclosureTriangle")
                .description("disclose " + title)
                .control({{frame.origin.x + 6, 0}, {14, 14}})
                .actions({"AXPress"})
                .onAction("AXPress", [settable](SimulatedAccessibility& sim, SimulatedNodeId triangle) {
                    // The triangle's parent is its row. The press flips that row's flag, treating
                    // a missing or non-boolean value as closed, and passes settable on so a
                    // read-only flag stays read-only.
                    const SimulatedNodeId owner = sim.parent(triangle).value_or(0);
                    const auto disclosing = sim.attribute(owner, "AXDisclosing");
                    return setDisclosing(sim, owner,
                                         !(disclosing && disclosing->asBoolean() && *disclosing->asBoolean()),
                                         settable);
                });
        }
        // Titles indent by level: x + 24 for sections, x + 38 for pages. Their y is set by the
        // layout.
        row.add("AXStaticText")
            .value(AXValue::ofText(title))
            .frame({{frame.origin.x + 24 + 14.0 * level, 0}, {150, 16}});
    };
    for (const Section& section : sections) {
        addRow(section.title, 0, section.pages.empty() ? std::nullopt : std::optional(section.open),
               section.settable);
        for (const char* page : section.pages) {
            // Pages are level 1 and never disclose.
            addRow(page, 1, std::nullopt, false);
        }
    }
    // The first layout, without which no row would be a child of the outline.
    layOutOutline(ax, outline.id());
}

// --- The history table -----------------------------------------------------------------------------

// Scrolls so that `first` is the top visible row: frames and the visible-row list follow.
void scrollHistory(SimulatedAccessibility& ax, SimulatedNodeId table, int first) {
    const Rect frame = frameOf(ax, table);
    const std::vector<SimulatedNodeId> rows = ax.children(table);
    // The top row can go no lower than the row count minus the visible count. With 300 rows, first
    // is clamped to 0..288, and a table of 12 rows or fewer stays at 0.
    const int last = std::max(0, static_cast<int>(rows.size()) - historyVisibleRows);
    first = std::clamp(first, 0, last);
    std::vector<SimulatedNodeId> visible;
    for (int index = 0; index < static_cast<int>(rows.size()); ++index) {
        // Every row gets a frame, including rows outside the visible 12, placed by its offset from
        // the top row. For example, row 5 with first at 3 sits 2 × 24 = 48 below the table top.
        const double y = frame.origin.y + (index - first) * rowHeight;
        ax.setFrame(rows[index], {{frame.origin.x, y}, {frame.size.width, rowHeight}});
        double x = frame.origin.x;
        // Cells sit side by side at their built widths, and each cell's text is inset by 4 on
        // every side.
        for (const SimulatedNodeId cell : ax.children(rows[index])) {
            const double width = frameOf(ax, cell).size.width;
            ax.setFrame(cell, {{x, y}, {width, rowHeight}});
            for (const SimulatedNodeId text : ax.children(cell)) {
                ax.setFrame(text, {{x + 4, y + 4}, {width - 8, 16}});
            }
            x += width;
        }
        // Only rows first through first + 11 go into AXVisibleRows. AXRows and AXRowCount are left
        // untouched.
        if (index >= first && index < first + historyVisibleRows) {
            visible.push_back(rows[index]);
        }
    }
    ax.setAttribute(table, "AXVisibleRows", elementList(ax, visible));
}

void addHistory(SimulatedNodeBuilder pane, const Rect& area) {
    SimulatedAccessibility& ax = pane.accessibility();
    // The table starts one row height below the area's top and is 12 rows tall. The scroll area
    // covers both: 288 + 24 = 312.
    const Rect tableFrame{{area.origin.x, area.origin.y + rowHeight},
                          {area.size.width, rowHeight * historyVisibleRows}};
    SimulatedNodeBuilder scroll = pane.add("AXScrollArea");
    scroll.frame({area.origin, {area.size.width, tableFrame.size.height + rowHeight}});
    SimulatedNodeBuilder table = scroll.add("AXTable");
    table.identifier(settingsHistory)
        .description("History")
        .frame(tableFrame)
        .attribute("AXRowCount", AXValue::ofInteger(historyRows))
        .attribute("AXColumnCount", AXValue::ofInteger(2))
        .attribute("AXColumnTitles", AXValue::ofArray({AXValue::ofText("Date"), AXValue::ofText("Event")}));
    const double dateWidth = 140;
    const char* events[] = {"Signed in", "Changed volume", "Connected to Wi-Fi", "Installed update",
                            "Backed up"};
    std::vector<SimulatedNodeId> rows;
    for (int index = 0; index < historyRows; ++index) {
        SimulatedNodeBuilder row = table.add("AXRow");
        // Only the first row starts selected, and the selected flag is writable.
        row.attribute("AXSelected", AXValue::ofBoolean(index == 0), true).actions({"AXScrollToVisible"});
        row.onAction("AXScrollToVisible", [index](SimulatedAccessibility& sim, SimulatedNodeId id) {
            // The row's parent is the table. The current top row is the first element of
            // AXVisibleRows, located by its position among the table's children. With no visible
            // list, the top is taken as 0.
            const SimulatedNodeId owner = sim.parent(id).value_or(0);
            const auto rowsNow = sim.children(owner);
            const auto visible = sim.attribute(owner, "AXVisibleRows");
            int first = 0;
            if (visible && visible->asArray() && !visible->asArray()->empty()) {
                const SimulatedNodeId top = sim.nodeOf(*visible->asArray()->front().asElement()).value_or(0);
                first = static_cast<int>(std::find(rowsNow.begin(), rowsNow.end(), top) - rowsNow.begin());
            }
            // Scroll only as far as needed, as a table does.
            if (index < first) {
                scrollHistory(sim, owner, index);
            } else if (index >= first + historyVisibleRows) {
                // Brings the row to the bottom of the view. With first at 0, row 20 scrolls to 9
                // and shows rows 9 to 20. Rows that are already visible cause no scroll.
                scrollHistory(sim, owner, index - historyVisibleRows + 1);
            }
            return AXError::success;
        });
        // Month and day come from the index and are zero-padded. index % 12 < 9 means a one-digit
        // month, so index 8 gives 09 and index 9 gives 10. The day cycles the same way over 28.
        const std::string date = "2026-" + std::string(index % 12 < 9 ? "0" : "") +
                                 std::to_string(index % 12 + 1) + "-" +
                                 std::string(index % 28 < 9 ? "0" : "") + std::to_string(index % 28 + 1);
        // Events repeat every five rows.
        const std::string texts[] = {date, events[index % 5]};
        const double widths[] = {dateWidth, tableFrame.size.width - dateWidth};
        for (int column = 0; column < 2; ++column) {
            SimulatedNodeBuilder cell = row.add("AXCell");
            // Cells are built at the origin with their column width only; scrollHistory reads that
            // width and places them.
            cell.frame({{0, 0}, {widths[column], rowHeight}});
            cell.add("AXStaticText").value(AXValue::ofText(texts[column]));
        }
        rows.push_back(row.id());
    }
    // Row 0 is both the selected row and the top row.
    table.attribute("AXSelectedRows", elementList(ax, {rows.front()}));
    scrollHistory(ax, table.id(), 0);
}

// --- The controls ----------------------------------------------------------------------------------

AXError setVolume(SimulatedAccessibility& ax, SimulatedNodeId slider, double volume) {
    // NaN and infinities are refused before anything changes.
    if (!std::isfinite(volume)) {
        return AXError::illegalArgument;
    }
    // Rounds, then clamps to 0–100. For example, 57.6 becomes 58 with description 58%, 130 becomes
    // 100, and -3 becomes 0.
    const double clamped = std::clamp(std::round(volume), 0.0, 100.0);
    ax.setAttribute(slider, "AXValue", AXValue::ofFloat(clamped), true);
    ax.setAttribute(slider, "AXValueDescription",
                    AXValue::ofText(std::to_string(static_cast<int>(clamped)) + "%"));
    return AXError::success;
}

AXError stepVolume(SimulatedAccessibility& ax, SimulatedNodeId slider, double step) {
    const auto current = ax.attribute(slider, "AXValue");
    // A step up from 95 reaches 105 and is clamped to 100.
    return setVolume(ax, slider, current->asDouble().value_or(0) + step);
}

AXError setAutoLock(SimulatedAccessibility& ax, SimulatedNodeId stepper, double minutes) {
    // Refuses non-finite values and values below 1, then stores the rounded integer: 2.4 stores 2,
    // and 0.5 fails.
    if (!std::isfinite(minutes) || minutes < autoLockMinimum) {
        return AXError::illegalArgument;
    }
    ax.setAttribute(stepper, "AXValue", AXValue::ofInteger(static_cast<std::int64_t>(std::round(minutes))),
                    true);
    return AXError::success;
}

AXError stepAutoLock(SimulatedAccessibility& ax, SimulatedNodeId stepper, double step) {
    const auto current = ax.attribute(stepper, "AXValue");
    // The sum is floored at the minimum first, so decrementing at 1 stores 1 and succeeds instead
    // of failing.
    return setAutoLock(ax, stepper,
                       std::max<double>(autoLockMinimum, current->asDouble().value_or(0) + step));
}

void addControls(SimulatedNodeBuilder pane, const Rect& area, std::int32_t pid) {
    const double x = area.origin.x;
    double y = area.origin.y;
    pane.add("AXStaticText").value(AXValue::ofText("General")).frame({{x, y}, {300, 22}});
    // Each control row moves y down by 36; the password row moves it by 44, to leave room before
    // the history.
    y += 36;

    pane.add("AXStaticText").value(AXValue::ofText("Volume")).frame({{x, y}, {120, 20}});
    SimulatedNodeBuilder slider = pane.add("AXSlider");
    slider.identifier(settingsVolume)
        .description("Volume")
        .value(AXValue::ofFloat(50), true)
        .range(0, 100)
        .valueDescription("50%")
        .control({{x + 130, y}, {240, 20}})
        .enabled(true)
        .actions({"AXIncrement", "AXDecrement"})
        .onAction("AXIncrement", [](SimulatedAccessibility& ax,
                                    SimulatedNodeId id) { return stepVolume(ax, id, volumeStep); })
        .onAction("AXDecrement", [](SimulatedAccessibility& ax,
                                    SimulatedNodeId id) { return stepVolume(ax, id, -volumeStep); })
        .onWrite("AXValue", [](SimulatedAccessibility& ax, SimulatedNodeId id, const AXValue& value) {
            const auto number = value.asDouble();
            return number ? setVolume(ax, id, *number) : AXError::illegalArgument;
        });
    y += 36;

    // Kept so the auto-lock stepper can sit on the same row as the notifications switch.
    const double switchesY = y;
    pane.add("AXCheckBox")
        .identifier(settingsNotifications)
        .title("Enable notifications")
        .value(AXValue::ofInteger(1))
        .control({{x, y}, {220, 20}})
        .enabled(true)
        .focusable()
        .actions({"AXPress"})
        .onAction("AXPress", [](SimulatedAccessibility& ax, SimulatedNodeId id) {
            const auto checked = ax.attribute(id, "AXValue");
            // Flips between 1 and 0. Any value other than exactly 1, or no value, becomes 1.
            ax.setAttribute(id, "AXValue", AXValue::ofInteger(checked && checked->asDouble() == 1.0 ? 0 : 1));
            return AXError::success;
        });
    y += 36;

    pane.add("AXStaticText").value(AXValue::ofText("Theme")).frame({{x, y}, {120, 20}});
    SimulatedNodeBuilder popup = pane.add("AXPopUpButton");
    popup.identifier(settingsTheme)
        .description("Theme")
        .value(AXValue::ofText("Light"))
        .control({{x + 130, y}, {140, 22}})
        .enabled(true)
        .actions({"AXPress", "AXShowMenu"})
        .onAction("AXShowMenu", [](SimulatedAccessibility& ax, SimulatedNodeId id) {
            // Only AXShowMenu opens the theme submenu.
            ax.openSubmenu(id);
            return AXError::success;
        });
    SimulatedNodeBuilder themes = popup.submenu();
    themes.frame({{x + 130, y + 22}, {220, 8}});
    for (const char* theme : {"Light", "Dark", "Auto"}) {
        addMenuItem(themes, theme, [pid, theme](SimulatedAccessibility& ax, SimulatedNodeId) {
            // Each choice finds the pop-up by identifier when pressed and sets its text. If the
            // pop-up is gone, nothing changes and the press still succeeds.
            if (const auto chooser = ax.findByIdentifier(pid, settingsTheme)) {
                ax.setAttribute(*chooser, "AXValue", AXValue::ofText(theme));
            }
            return AXError::success;
        });
    }
    y += 36;

    pane.add("AXStaticText").value(AXValue::ofText("Device name")).frame({{x, y}, {120, 20}});
    pane.add("AXTextField")
        .identifier(settingsDeviceName)
        .description("Device name")
        .placeholder("Name this device")
        .editableText("Demo Mac")
        .control({{x + 130, y}, {240, 22}})
        .enabled(true);
    y += 36;

    // A secure field takes keystrokes only, and its value is not for reading back.
    pane.add("AXStaticText").value(AXValue::ofText("Password")).frame({{x, y}, {120, 20}});
    pane.add("AXTextField")
        .subrole("AXSecureTextField")
        .identifier(settingsPassword)
        .description("Password")
        .editableText("")
        .error("AXSelectedText", AXError::noValue)
        .control({{x + 130, y}, {240, 22}})
        .enabled(true);
    y += 44;

    // The history fills the rest of the pane below y: its height is the area's bottom minus y.
    addHistory(pane, {{x, y}, {area.size.width, area.origin.y + area.size.height - y}});

    // A stepper with a floor and no ceiling, beside the notifications switch.
    pane.add("AXStaticText").value(AXValue::ofText("Auto-lock")).frame({{x + 260, switchesY}, {80, 20}});
    pane.add("AXIncrementor")
        .identifier(settingsAutoLock)
        .description("Auto-lock minutes")
        .value(AXValue::ofInteger(5), true)
        .attribute("AXMinValue", AXValue::ofInteger(autoLockMinimum))
        .control({{x + 350, switchesY}, {40, 20}})
        .enabled(true)
        .actions({"AXIncrement", "AXDecrement"})
        .onAction("AXIncrement",
                  [](SimulatedAccessibility& ax, SimulatedNodeId id) { return stepAutoLock(ax, id, 1); })
        .onAction("AXDecrement",
                  [](SimulatedAccessibility& ax, SimulatedNodeId id) { return stepAutoLock(ax, id, -1); })
        .onWrite("AXValue", [](SimulatedAccessibility& ax, SimulatedNodeId id, const AXValue& value) {
            const auto number = value.asDouble();
            return number ? setAutoLock(ax, id, *number) : AXError::illegalArgument;
        });
}

// Seconds from launch, or from a Check Again press, until the status settles.
constexpr double updateCheckSeconds = 1.5;
constexpr const char* checkingForUpdates = "Checking for updates…";
// How long the "Check Again" button goes without a role after it appears.
constexpr double halfBuiltSeconds = 0.5;

// The update check is over: the status says so, and a button to check again appears, half-built at
// first (its role comes a moment later, as an app still setting up a control answers).
void finishUpdateCheck(SimulatedAccessibility& ax, std::int32_t pid) {
    // Does nothing once the status element is gone.
    const auto status = ax.findByIdentifier(pid, settingsUpdateStatus);
    if (!status) {
        return;
    }
    ax.setAttribute(*status, "AXDescription", AXValue::ofText("Software is up to date"));
    // Once the button exists, a later check only updates the status text, so repeated checks never
    // add a second button.
    if (ax.findByIdentifier(pid, settingsCheckAgain)) {
        return;
    }
    // At the top right of the controls pane, over the window's bottom status.
    const SimulatedNodeId window = ax.parent(*status).value_or(0);
    // The status's parent is the window. The button goes 126 in from the window's right edge and
    // 40 below its top.
    const Rect frame = frameOf(ax, window);
    SimulatedNodeBuilder again = SimulatedNodeBuilder(ax, window).add("AXButton");
    again.identifier(settingsCheckAgain)
        .title("Check Again")
        .control({{frame.origin.x + frame.size.width - 126, frame.origin.y + 40}, {100, 22}})
        .enabled(true)
        .actions({"AXPress"})
        .onAction("AXPress", [pid](SimulatedAccessibility& sim, SimulatedNodeId) {
            // Pressing resets the status and schedules this same function again; that call then
            // finds the button and only changes the text.
            if (const auto checking = sim.findByIdentifier(pid, settingsUpdateStatus)) {
                sim.setAttribute(*checking, "AXDescription", AXValue::ofText(checkingForUpdates));
            }
            sim.scheduleAfter(updateCheckSeconds,
                              [pid](SimulatedAccessibility& later) { finishUpdateCheck(later, pid); });
            return AXError::success;
        });
    // The role is blanked right after building and restored after halfBuiltSeconds, so for that
    // interval the button's role reads as empty.
    ax.setAttribute(again.id(), "AXRole", AXValue::ofText(""));
    ax.scheduleAfter(halfBuiltSeconds, [button = again.id()](SimulatedAccessibility& sim) {
        sim.setAttribute(button, "AXRole", AXValue::ofText("AXButton"));
    });
}

} // namespace

void settings(SimulatedDesktop& desktop, std::int32_t pid) {
    SimulatedAccessibility& ax = desktop.accessibility();
    // Sizes below derive from the first window's frame. With the spec's 720 × 520 window at (200,
    // 140), the pane area is at (416, 180) with size 488 × 464.
    SimulatedNodeBuilder window = firstWindow(ax, pid);
    const Rect frame = frameOf(ax, window.id());

    addTitleBarButtons(desktop, window);
    // Menus go on the app root, not the window, and their titles' order gives menus[0] to
    // menus[2].
    const auto menus = addMenuBar(SimulatedNodeBuilder(ax, *ax.appRoot(pid)), {"Settings", "Edit", "View"});
    addMenuItem(menus[0], "About Settings");
    addMenuItem(menus[1], "Copy");
    addMenuItem(menus[1], "Paste");
    addMenuItem(menus[2], "Show Sidebar").attribute("AXMenuItemMarkChar", AXValue::ofText("✓"));

    addSidebar(window, frame);
    SimulatedNodeBuilder pane = window.add("AXGroup");
    // The pane starts 216 in from the window's left edge, past the 200-wide sidebar.
    const Rect area{{frame.origin.x + 216, frame.origin.y + 40},
                    {frame.size.width - 232, frame.size.height - 56}};
    pane.description("General").frame(area);
    addControls(pane, area, pid);

    // The app checks for updates as it starts: a status that settles a moment after launch.
    window.add("AXStaticText")
        .identifier(settingsUpdateStatus)
        .description(checkingForUpdates)
        .frame({{area.origin.x, frame.origin.y + frame.size.height - 16}, {area.size.width, 14}});
    // The first check is scheduled during the build, so the status reads as checking for 1.5
    // seconds after launch.
    ax.scheduleAfter(updateCheckSeconds, [pid](SimulatedAccessibility& sim) { finishUpdateCheck(sim, pid); });
}

} // namespace kestrio::Platform::DemoAppTrees
