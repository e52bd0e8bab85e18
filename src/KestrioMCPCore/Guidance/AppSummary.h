#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrio {

// The short, name-first picture of one running app: its windows, its menu-bar menus and the controls of
// the active window sorted into groups. Built by AppProjection, written out by AppRenderer, read by the
// app-summary guidance.
struct AppSummary {
    struct WindowRef {
        std::string ref;
        // The label in one-line form, or "(untitled)".
        std::string title;
        // The raw label's first line, at most 60 characters: what an agent passes back as a window hint.
        std::string matchHint;
        bool isActive = false;

        bool operator==(const WindowRef&) const = default;
    };

    struct MenuRef {
        std::string ref;
        std::string title;

        bool operator==(const MenuRef&) const = default;
    };

    struct Entry {
        std::string ref;
        // The control's one-line description, unique within its group.
        std::string detail;
        // A short name for guidance texts; not shown in the summary itself.
        std::optional<std::string> label;

        bool operator==(const Entry&) const = default;
    };

    struct Group {
        std::string name;
        std::string itemLabel;
        std::vector<Entry> entries;
        std::int64_t unnamed = 0;
        std::int64_t more = 0;
        std::int64_t total = 0;

        bool operator==(const Group&) const = default;
    };

    struct Window {
        std::string ref;
        std::string title;
        std::vector<Group> groups;

        bool operator==(const Window&) const = default;
    };

    std::string name;
    std::int64_t pid = 0;
    std::string bundleId;
    std::vector<WindowRef> windows;
    std::vector<MenuRef> menus;
    std::optional<Window> activeWindow;

    bool operator==(const AppSummary&) const = default;
};

} // namespace kestrio
