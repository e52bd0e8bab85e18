/*
 * Builds the demo text editor's accessibility tree at launch: a scrolling document area, a status
 * line, a find field, and a menu bar whose items clear the document, select all of it, toggle font
 * marks or open an export sheet. Handlers look up the document and status by identifier under the
 * app's pid when they run, so they hold no node ids for them. The export sheet is built on demand
 * inside the window and removed by its own buttons, and only one exists at a time.
 */
#include "Platform/Simulated/DemoAppTrees.h"

#include "Text/Text.h"

namespace kestrio::Platform::DemoAppTrees {

namespace {

constexpr const char* markChar = "✓";

// The document's text element, wherever a rebuild put it.
std::optional<SimulatedNodeId> documentOf(const SimulatedAccessibility& ax, std::int32_t pid) {
    return ax.findByIdentifier(pid, editorText);
}

SimulatedAccessibility::ActionHandler toggleMark() {
    return [](SimulatedAccessibility& ax, SimulatedNodeId item) {
        const auto mark = ax.attribute(item, "AXMenuItemMarkChar");
        // Any text value counts as marked. The toggle clears it to an empty value, so the next
        // press sets the check mark again.
        const bool marked = mark && mark->asText();
        ax.setAttribute(item, "AXMenuItemMarkChar", marked ? AXValue() : AXValue::ofText(markChar));
        return AXError::success;
    };
}

// "PDF…" asks where to export: a sheet over the top of the document window whose Export button
// writes the file (the status line says so) and whose Cancel button closes it.
SimulatedAccessibility::ActionHandler showExportSheet(std::int32_t pid) {
    return [pid](SimulatedAccessibility& ax, SimulatedNodeId) {
        // A second PDF… press while the sheet is open changes nothing.
        if (ax.findByIdentifier(pid, editorExportSheet)) {
            return AXError::success;
        }
        const SimulatedNodeBuilder window = firstWindow(ax, pid);
        const Rect frame = frameOf(ax, window.id());
        // Centres the 420-wide sheet. For the 640-wide window at x 360, left = 360 + 110 = 470.
        const double left = frame.origin.x + (frame.size.width - 420) / 2;
        const double top = frame.origin.y + 28;
        SimulatedNodeBuilder sheet = window.add("AXSheet");
        sheet.identifier(editorExportSheet).description("Export as PDF").frame({{left, top}, {420, 140}});
        sheet.add("AXStaticText")
            .value(AXValue::ofText("Export As:"))
            .frame({{left + 20, top + 24}, {80, 20}});
        // The field's id is captured so Export reads whatever name is in the field when pressed.
        const SimulatedNodeId name = sheet.add("AXTextField")
                                         .description("Export As")
                                         .editableText("Untitled.pdf")
                                         .control({{left + 110, top + 22}, {280, 22}})
                                         .enabled(true)
                                         .id();
        const SimulatedNodeId sheetId = sheet.id();
        sheet.add("AXButton")
            .title("Cancel")
            .control({{left + 220, top + 100}, {80, 24}})
            .enabled(true)
            .actions({"AXPress"})
            .onAction("AXPress", [sheetId](SimulatedAccessibility& sim, SimulatedNodeId) {
                sim.killSubtree(sheetId);
                return AXError::success;
            });
        sheet.add("AXButton")
            .title("Export")
            .control({{left + 310, top + 100}, {80, 24}})
            .enabled(true)
            .actions({"AXPress"})
            .onAction("AXPress", [pid, sheetId, name](SimulatedAccessibility& sim, SimulatedNodeId) {
                const auto chosen = sim.attribute(name, "AXValue");
                // A missing or non-text value exports as an empty name, so the status reads
                // "Exported " alone.
                const std::string file = chosen && chosen->asText() ? *chosen->asText() : std::string();
                sim.killSubtree(sheetId);
                // The sheet is removed first, then the status line shows the name, for example
                // "Exported Untitled.pdf".
                showText(sim, pid, editorStatus, "Exported " + file);
                return AXError::success;
            });
        // The sheet covers the top of the window, so it comes first for hit-testing.
        std::vector<SimulatedNodeId> children = ax.children(window.id());
        // Removes the sheet from the place add gave it before putting it at the front, so it is
        // listed only once.
        std::erase(children, sheetId);
        children.insert(children.begin(), sheetId);
        ax.setChildren(window.id(), std::move(children));
        return AXError::success;
    };
}

} // namespace

void textEditor(SimulatedDesktop& desktop, std::int32_t pid) {
    SimulatedAccessibility& ax = desktop.accessibility();
    SimulatedNodeBuilder window = firstWindow(ax, pid);
    const Rect frame = frameOf(ax, window.id());

    addTitleBarButtons(desktop, window);
    SimulatedNodeBuilder scroll = window.add("AXScrollArea");
    // The scroll area leaves 28 at the top and 24 at the bottom for the status and find field. The
    // text area is 16 narrower, leaving room for the scroll bar.
    scroll.frame({{frame.origin.x, frame.origin.y + 28}, {frame.size.width, frame.size.height - 52}});
    scroll.add("AXTextArea")
        .identifier(editorText)
        .description("Document")
        .editableText("")
        .control({{frame.origin.x, frame.origin.y + 28}, {frame.size.width - 16, frame.size.height - 52}})
        .enabled(true);
    scroll.add("AXScrollBar")
        .attribute("AXOrientation", AXValue::ofText("AXVerticalOrientation"))
        .value(AXValue::ofFloat(0))
        .frame({{frame.origin.x + frame.size.width - 16, frame.origin.y + 28}, {16, frame.size.height - 52}});
    window.add("AXStaticText")
        .identifier(editorStatus)
        .value(AXValue::ofText("Plain Text"))
        .frame({{frame.origin.x + 8, frame.origin.y + frame.size.height - 22}, {160, 18}});
    // The find field takes keystrokes only: like many fields, it will not have its selection replaced
    // through the accessibility API.
    window.add("AXTextField")
        .identifier(editorFind)
        .description("Find")
        .placeholder("Find")
        .editableText("")
        .error("AXSelectedText", AXError::noValue)
        .control(
            {{frame.origin.x + frame.size.width - 228, frame.origin.y + frame.size.height - 23}, {220, 20}})
        .enabled(true);

    const auto menus =
        addMenuBar(SimulatedNodeBuilder(ax, *ax.appRoot(pid)), {"Text Editor", "File", "Edit", "Format"});
    addMenuItem(menus[0], "About Text Editor");

    addMenuItem(menus[1], "New", [pid](SimulatedAccessibility& sim, SimulatedNodeId) {
        if (const auto document = documentOf(sim, pid)) {
            // New empties the document and puts the caret at 0. With no document, it does nothing
            // but still succeeds.
            sim.setAttribute(*document, "AXValue", AXValue::ofText(""), true);
            sim.setAttribute(*document, "AXSelectedTextRange", AXValue::ofRange({0, 0}), true);
        }
        return AXError::success;
    });
    addMenuItem(menus[1], "Open…");
    addMenuItem(menus[1], "Save");
    SimulatedNodeBuilder exportMenu = addNestedMenu(addMenuItem(menus[1], "Export"));
    addMenuItem(exportMenu, "PDF…", showExportSheet(pid));
    addMenuItem(exportMenu, "HTML…");

    addMenuItem(menus[2], "Undo");
    addMenuItem(menus[2], "Cut");
    addMenuItem(menus[2], "Copy");
    addMenuItem(menus[2], "Paste");
    addMenuItem(menus[2], "Select All", [pid](SimulatedAccessibility& sim, SimulatedNodeId) {
        if (const auto document = documentOf(sim, pid)) {
            const auto text = sim.attribute(*document, "AXValue");
            // The length is counted in UTF-16 units, matching the range, so a text of one
            // character outside the Basic Multilingual Plane selects {0, 2}.
            const std::int64_t length = text && text->asText() ? Text::utf16Length(*text->asText()) : 0;
            sim.setAttribute(*document, "AXSelectedTextRange", AXValue::ofRange({0, length}), true);
        }
        return AXError::success;
    });

    SimulatedNodeBuilder fontMenu = addNestedMenu(addMenuItem(menus[3], "Font"));
    // Bold and Italic each get their own toggle, so their marks change independently.
    addMenuItem(fontMenu, "Bold", toggleMark());
    addMenuItem(fontMenu, "Italic", toggleMark());
    addMenuItem(menus[3], "Make Plain Text");
}

} // namespace kestrio::Platform::DemoAppTrees
