/*
 * Writes an AppSummary as lines of text: an identity line, a numbered window list, a numbered menu
 * list, then the active window with one heading per group followed by that group's numbered
 * entries. Every line goes through one Lines buffer, which puts the line feed before each line
 * except the first, so the result never ends in one. Numbering restarts at 1 for the windows, for
 * the menus and for each group.
 */
#include "KestrioMCPCore/Guidance/AppRenderer.h"

#include <cstddef>
#include <string_view>

namespace kestrio::AppRenderer {

namespace {

constexpr std::string_view noWindows = "Windows: (none)";
constexpr std::string_view noActiveWindow = "Active window: (none)";

// Lines are appended straight into one buffer; `line` starts a new one.
class Lines {
public:
    // Hands back the buffer itself so the caller can chain appends onto the new line; putting the
    // feed before the line rather than after it is what leaves no trailing line feed.
    std::string& line() {
        if (started_) {
            text_.push_back('\n');
        }
        started_ = true;
        return text_;
    }
    // Moves the text out, so the Lines object holds nothing useful afterwards.
    std::string take() { return std::move(text_); }

private:
    std::string text_;
    bool started_ = false;
};

} // namespace

std::string render(const AppSummary& summary) {
    Lines lines;
    lines.line()
        .append("App: ")
        .append(summary.name)
        .append("  pid ")
        .append(std::to_string(summary.pid))
        .append("  ")
        .append(summary.bundleId);

    // An empty window list still gets a line, so the second line is always about windows.
    if (summary.windows.empty()) {
        lines.line().append(noWindows);
    } else {
        lines.line().append("Windows:");
        std::size_t k = 0;
        for (const AppSummary::WindowRef& window : summary.windows) {
            std::string& out = lines.line().append("  Window ").append(std::to_string(++k));
            if (window.isActive) {
                out.append(" ACTIVE");
            }
            out.append(" [").append(window.ref).append("]: ").append(window.title);
        }
    }

    // Unlike the windows, an empty menu list adds no line at all.
    if (!summary.menus.empty()) {
        lines.line().append("Menus:");
        std::size_t k = 0;
        for (const AppSummary::MenuRef& menu : summary.menus) {
            lines.line()
                .append("  Menu ")
                .append(std::to_string(++k))
                .append(" [")
                .append(menu.ref)
                .append("]: ")
                .append(menu.title);
        }
    }

    // Without an active window no group lines follow, and this line ends the text.
    if (!summary.activeWindow) {
        lines.line().append(noActiveWindow);
        return lines.take();
    }
    const AppSummary::Window& active = *summary.activeWindow;
    lines.line().append("Active window [").append(active.ref).append("]: ").append(active.title);
    for (const AppSummary::Group& group : active.groups) {
        // The heading stays a reference into the buffer so the bracketed counts can be added
        // before the next line starts; total 70, more 10 and unnamed 2 give "  Buttons (70) [+10
        // more] [+2 unnamed]:".
        std::string& heading = lines.line()
                                   .append("  ")
                                   .append(group.name)
                                   .append(" (")
                                   .append(std::to_string(group.total))
                                   .append(")");
        if (group.more > 0) {
            heading.append(" [+").append(std::to_string(group.more)).append(" more]");
        }
        if (group.unnamed > 0) {
            heading.append(" [+").append(std::to_string(group.unnamed)).append(" unnamed]");
        }
        heading.push_back(':');
        std::size_t k = 0;
        for (const AppSummary::Entry& entry : group.entries) {
            // Each entry line carries the group's itemLabel and the entry's 1-based place within
            // that group.
            lines.line()
                .append("    ")
                .append(group.itemLabel)
                .append(" ")
                .append(std::to_string(++k))
                .append(" [")
                .append(entry.ref)
                .append("]: ")
                .append(entry.detail);
        }
    }
    return lines.take();
}

} // namespace kestrio::AppRenderer
