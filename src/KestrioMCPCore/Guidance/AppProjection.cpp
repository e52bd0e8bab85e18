/*
 * Builds an AppSummary from an app's control tree. It gathers the windows among the root's direct
 * children, the one taken as active, the titles under the first menu bar, and the active window's
 * descendants sorted into buttons, text fields, other controls and text. Each group drops repeated
 * descriptions and keeps at most 60 entries, counting the rest. Kind lookups use static sets and a
 * static word-to-kind map built once from them. Labels are made single-line and cut by this file's
 * oneLine, not by TextDisplay's quoting. The match hint is only cut at its first line break.
 */
#include "KestrioMCPCore/Guidance/AppProjection.h"

#include "KestrioMCPCore/Control/TextDisplay.h"
#include "Text/Text.h"

#include <algorithm>
#include <unordered_map>

namespace kestrio::AppProjection {

namespace {

// The title of a window that has no label at all; a present but empty label gives an empty title
// instead.
constexpr std::string_view untitled = "(untitled)";
constexpr std::string_view menuBarType = "menuBar";
constexpr std::string_view mainState = "main";
constexpr std::string_view focusedState = "focused";

// Applies to window titles, button and other descriptions, menu titles and each quoted text-field
// part.
constexpr std::size_t titleLimit = 80;
constexpr std::size_t entryLabelLimit = 40;
constexpr std::size_t matchHintLimit = 60;
// Applies per group: distinct descriptions beyond this only raise the group's total and more
// counts.
constexpr std::size_t entriesShown = 60;

// The pair (plural heading, word for one entry) of each group.
using GroupNames = std::pair<std::string, std::string>;
// The other and text groups reuse their heading as the word for one entry.
const GroupNames& buttonsNames() {
    static const GroupNames names{buttonsGroup, "Button"};
    return names;
}
const GroupNames& textFieldsNames() {
    static const GroupNames names{textFieldsGroup, "Text field"};
    return names;
}
const GroupNames& otherNames() {
    static const GroupNames names{otherGroup, otherGroup};
    return names;
}
const GroupNames& textNames() {
    static const GroupNames names{textGroup, textGroup};
    return names;
}

// Visits the strict descendants of `node` in pre-order until `visit` answers true. An explicit stack:
// app trees can be far deeper than the call stack allows.
template <typename Visit> void forEachDescendant(const ControlNode& node, Visit&& visit) {
    // Children are pushed in reverse so the first child is popped first; `node` itself is never
    // passed to visit.
    std::vector<const ControlNode*> pending;
    const auto pushChildren = [&](const ControlNode& parent) {
        for (auto child = parent.children.rbegin(); child != parent.children.rend(); ++child) {
            pending.push_back(&*child);
        }
    };
    pushChildren(node);
    while (!pending.empty()) {
        const ControlNode* current = pending.back();
        pending.pop_back();
        // Answering true returns at once, so the children of the node that stopped the walk are
        // not visited.
        if (visit(*current)) {
            return;
        }
        pushChildren(*current);
    }
}

// The role word falls back to the type when there is no role, and the type is checked as well, so
// a node matches through either.
bool belongsTo(const std::unordered_set<std::string>& set, const ControlNode& node) {
    const std::string& roleWord = node.role ? *node.role : node.type;
    return set.contains(roleWord) || set.contains(node.type);
}

// The classifier's sets in the order it tries them; `none` sorts last.
enum class ControlKind { button, textField, staticText, none };

ControlKind kindOfWord(const std::string& word) {
    // One lookup per word instead of one per set: this runs for every node of the active window.
    static const std::unordered_map<std::string, ControlKind> kinds = [] {
        std::unordered_map<std::string, ControlKind> made;
        for (const auto& [set, kind] : {std::pair{&buttonRoles(), ControlKind::button},
                                        std::pair{&textFieldRoles(), ControlKind::textField},
                                        std::pair{&staticTextRoles(), ControlKind::staticText}}) {
            for (const std::string& word : *set) {
                // emplace keeps the first entry for a word, so a word listed in two sets takes the
                // kind of the set inserted earlier, which follows the classifier's order.
                made.emplace(word, kind);
            }
        }
        return made;
    }();
    const auto found = kinds.find(word);
    return found == kinds.end() ? ControlKind::none : found->second;
}

// The first set, in the classifier's order, that the node belongs to.
ControlKind controlKind(const ControlNode& node) {
    const std::string& roleWord = node.role ? *node.role : node.type;
    const ControlKind byRole = kindOfWord(roleWord);
    // When role and type are the same word, one lookup suffices. Otherwise the earlier kind wins;
    // e.g. role "heading" (staticText) with type "button" gives button.
    return roleWord == node.type ? byRole : std::min(byRole, kindOfWord(node.type));
}

// Counts bytes not of the form 10xxxxxx, that is UTF-8 lead bytes; e.g. "é" in two bytes counts
// once.
std::size_t codePointCount(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool hasText(const std::optional<std::string>& text) {
    return text && !text->empty();
}

bool hasState(const ControlNode& node, std::string_view state) {
    return std::find(node.states.begin(), node.states.end(), state) != node.states.end();
}

// The label's text before its first line feed, at most 60 characters and never an ellipsis. A line feed
// right after a carriage return is part of one CR LF character, which does not end the line.
std::string matchHint(const std::optional<std::string>& label) {
    if (!label) {
        return {};
    }
    const std::string_view text = *label;
    std::size_t end = text.size();
    // Only a line feed not preceded by a carriage return ends the hint. E.g. "ab\r\ncd\nef" stops
    // at the second line feed and keeps "ab\r\ncd".
    for (std::size_t i = text.find('\n'); i != std::string_view::npos; i = text.find('\n', i + 1)) {
        if (i == 0 || text[i - 1] != '\r') {
            end = i;
            break;
        }
    }
    // Cut without an ellipsis and without replacing line breaks, unlike the other texts in this
    // file.
    return std::string(Text::graphemePrefix(text.substr(0, end), matchHintLimit));
}

// Uses the label when it is non-empty, else the placeholder, single-lined at 40 characters. The
// result is null when both are absent or empty.
std::optional<std::string> entryLabel(const ControlNode& node) {
    if (hasText(node.label)) {
        return oneLine(*node.label, entryLabelLimit);
    }
    if (hasText(node.placeholder)) {
        return oneLine(*node.placeholder, entryLabelLimit);
    }
    return std::nullopt;
}

// Only an absent label makes the button unnamed. An empty label still yields a description,
// possibly just the type in parentheses.
std::optional<std::string> describeButton(const ControlNode& node) {
    if (!node.label) {
        return std::nullopt;
    }
    return qualified(oneLine(*node.label, titleLimit), node);
}

// Unnamed only when label, placeholder and contents are all absent or empty. E.g. label "Name" and
// contents "Bob" give title "Name", placeholder "", contents: "Bob".
std::optional<std::string> describeTextField(const ControlNode& node) {
    if (!hasText(node.label) && !hasText(node.placeholder) && !hasText(node.textValue)) {
        return std::nullopt;
    }
    const auto quoted = [](const std::optional<std::string>& text) {
        return quotedOneLine(text.value_or(""));
    };
    return "title " + quoted(node.label) + ", placeholder " + quoted(node.placeholder) +
           ", contents: " + quoted(node.textValue);
}

// Always appends the type, even when it equals the role. Unlike buttons, an empty label counts as
// unnamed.
std::optional<std::string> describeOther(const ControlNode& node) {
    if (!hasText(node.label)) {
        return std::nullopt;
    }
    return oneLine(*node.label, titleLimit) + " (" + node.type + ")";
}

// groups drops static texts with empty labels before they get here, so on that path a description
// is always produced.
std::optional<std::string> describeText(const ControlNode& node) {
    if (!node.label) {
        return std::nullopt;
    }
    return quotedOneLine(*node.label);
}

// A window with no label never matches either this test or labelContains.
bool labelEquals(const ControlNode& window, std::string_view hint) {
    return window.label && *window.label == hint;
}

// An empty hint is found in any label, so every labeled window matches it.
bool labelContains(const ControlNode& window, std::string_view hint) {
    return window.label && window.label->find(hint) != std::string::npos;
}

} // namespace

// Compared against a node's role, or its type when it has none, and against its type.
const std::unordered_set<std::string>& windowTypes() {
    static const std::unordered_set<std::string> set{
        "window",  "dialog",         "sheet",        "drawer",
        "popover", "floatingWindow", "systemDialog", "systemFloatingWindow"};
    return set;
}

const std::unordered_set<std::string>& buttonRoles() {
    static const std::unordered_set<std::string> set{"button",      "menuButton",     "popUpButton",
                                                     "radioButton", "checkBox",       "disclosureTriangle",
                                                     "tab",         "toolbarButton",  "fullScreenButton",
                                                     "closeButton", "minimizeButton", "zoomButton",
                                                     "sortButton",  "incrementArrow", "decrementArrow"};
    return set;
}

const std::unordered_set<std::string>& textFieldRoles() {
    static const std::unordered_set<std::string> set{"textField", "textArea", "searchField", "comboBox",
                                                     "secureTextField"};
    return set;
}

const std::unordered_set<std::string>& staticTextRoles() {
    static const std::unordered_set<std::string> set{"staticText", "text", "heading"};
    return set;
}

// The window list keeps the root's child order, and a window is flagged active when its reference
// equals the chosen window's. Groups for the active window are built only when some window was
// chosen.
AppSummary project(const ControlNode& tree, const std::string& name, std::int64_t pid,
                   const std::string& bundleId, const std::optional<std::string>& activeWindowTitle) {
    const std::vector<const ControlNode*> windows = windowNodes(tree);
    const ControlNode* active = activeWindowNode(windows, activeWindowTitle);

    AppSummary summary;
    summary.name = name;
    summary.pid = pid;
    summary.bundleId = bundleId;
    summary.windows.reserve(windows.size());
    for (const ControlNode* window : windows) {
        summary.windows.push_back({window->ref, windowTitle(*window), matchHint(window->label),
                                   active != nullptr && active->ref == window->ref});
    }
    summary.menus = menus(tree);
    if (active != nullptr) {
        summary.activeWindow = AppSummary::Window{active->ref, windowTitle(*active), groups(*active)};
    }
    return summary;
}

// Only direct children of the root are considered; a window nested deeper is not listed.
std::vector<const ControlNode*> windowNodes(const ControlNode& root) {
    std::vector<const ControlNode*> windows;
    for (const ControlNode& child : root.children) {
        if (belongsTo(windowTypes(), child)) {
            windows.push_back(&child);
        }
    }
    return windows;
}

// Tries, in order: a window whose label equals the preferred title, one whose label contains it,
// one with the "main" state, one with "focused", then the first window. It returns null only when
// there are no windows. E.g. preferred "Doc" with windows "Doc 2" and "Untitled" (main) picks "Doc
// 2".
const ControlNode* activeWindowNode(const std::vector<const ControlNode*>& windows,
                                    const std::optional<std::string>& preferred) {
    const auto first = [&](const auto& fits) -> const ControlNode* {
        const auto found =
            std::find_if(windows.begin(), windows.end(), [&](const ControlNode* w) { return fits(*w); });
        return found == windows.end() ? nullptr : *found;
    };
    if (preferred) {
        if (const ControlNode* exact =
                first([&](const ControlNode& w) { return labelEquals(w, *preferred); })) {
            return exact;
        }
        if (const ControlNode* partial =
                first([&](const ControlNode& w) { return labelContains(w, *preferred); })) {
            return partial;
        }
    }
    // Also reached when a preferred title is given but matches no window.
    if (const ControlNode* main = first([](const ControlNode& w) { return hasState(w, mainState); })) {
        return main;
    }
    if (const ControlNode* focused = first([](const ControlNode& w) { return hasState(w, focusedState); })) {
        return focused;
    }
    return windows.empty() ? nullptr : windows.front();
}

// Walks every descendant of the window, including those inside buttons or other matched controls.
// Each node goes into at most one group, chosen by controlKind. Groups come out in the order
// buttons, text fields, other, text, and a group with neither entries nor unnamed nodes is left
// out.
std::vector<AppSummary::Group> groups(const ControlNode& window) {
    std::vector<const ControlNode*> buttons;
    std::vector<const ControlNode*> textFields;
    std::vector<const ControlNode*> texts;
    std::vector<const ControlNode*> others;
    forEachDescendant(window, [&](const ControlNode& node) {
        switch (controlKind(node)) {
        case ControlKind::button:
            buttons.push_back(&node);
            break;
        case ControlKind::textField:
            textFields.push_back(&node);
            break;
        case ControlKind::staticText:
            // A static text with nothing to read is dropped, not tried as "Other".
            if (hasText(node.label)) {
                texts.push_back(&node);
            }
            break;
        case ControlKind::none:
            // An unclassified node counts as other only when it has an action or a value; a
            // present but empty value still qualifies.
            if (!node.actions.empty() || node.textValue) {
                others.push_back(&node);
            }
            break;
        }
        // Always answering false keeps the walk going over the whole window.
        return false;
    });

    std::vector<AppSummary::Group> result;
    const auto add = [&](AppSummary::Group built) {
        if (!built.entries.empty() || built.unnamed > 0) {
            result.push_back(std::move(built));
        }
    };
    add(group(buttonsNames(), buttons, describeButton));
    add(group(textFieldsNames(), textFields, describeTextField));
    add(group(otherNames(), others, describeOther));
    add(group(textNames(), texts, describeText));
    return result;
}

// Describes each node, counts null descriptions as unnamed, and keeps only the first node for each
// distinct description. total counts distinct descriptions, entries holds the first 60, and more
// is the rest. E.g. 65 distinct descriptions, 3 repeats and 2 nulls give 60 entries, total 65,
// more 5 and unnamed 2.
AppSummary::Group group(const std::pair<std::string, std::string>& names,
                        const std::vector<const ControlNode*>& nodes, const Describer& render) {
    AppSummary::Group built{names.first, names.second, {}, 0, 0, 0};
    std::unordered_set<std::string> seen;
    seen.reserve(nodes.size());
    for (const ControlNode* node : nodes) {
        std::optional<std::string> description = render(*node);
        if (!description) {
            ++built.unnamed;
            continue;
        }
        // kept refers to the string now owned by the set; it is copied into the entry below.
        const auto [kept, isNew] = seen.insert(std::move(*description));
        if (!isNew) {
            continue;
        }
        ++built.total;
        if (built.entries.size() < entriesShown) {
            built.entries.push_back({node->ref, *kept, entryLabel(*node)});
        }
    }
    built.more = built.total > static_cast<std::int64_t>(entriesShown)
                     ? built.total - static_cast<std::int64_t>(entriesShown)
                     : 0;
    return built;
}

// Visits every strict descendant in pre-order; the visitor has no way to stop the walk early.
void collect(const ControlNode& node, const std::function<void(const ControlNode&)>& visitor) {
    forEachDescendant(node, [&](const ControlNode& descendant) {
        visitor(descendant);
        return false;
    });
}

// The type is added only when the node has a role that differs from it; e.g. "Save" with role
// "button" and type "toolbarButton" gives "Save (toolbarButton)".
std::string qualified(std::string_view text, const ControlNode& node) {
    std::string out(text);
    if (node.role && *node.role != node.type) {
        out.append(" (").append(node.type).append(")");
    }
    return out;
}

// Uses the first menu bar found anywhere below the root in pre-order and lists its direct children
// that have a non-empty label. With no menu bar the list is empty.
std::vector<AppSummary::MenuRef> menus(const ControlNode& root) {
    const ControlNode* menuBar = firstDescendant(root, menuBarType);
    if (menuBar == nullptr) {
        return {};
    }
    std::vector<AppSummary::MenuRef> result;
    for (const ControlNode& menu : menuBar->children) {
        if (hasText(menu.label)) {
            result.push_back({menu.ref, oneLine(*menu.label, titleLimit)});
        }
    }
    return result;
}

const ControlNode* firstDescendant(const ControlNode& node, std::string_view type) {
    const ControlNode* hit = nullptr;
    forEachDescendant(node, [&](const ControlNode& descendant) {
        // hit is reset on every mismatch, so it stays null when the walk ends without a match.
        hit = descendant.type == type ? &descendant : nullptr;
        return hit != nullptr;
    });
    return hit;
}

// Counts exact label matches first; only when there are none does it count windows whose label
// contains the hint.
std::int64_t windowsMatching(const std::vector<const ControlNode*>& windows, std::string_view hint) {
    const auto exact = std::count_if(windows.begin(), windows.end(),
                                     [&](const ControlNode* w) { return labelEquals(*w, hint); });
    if (exact > 0) {
        return exact;
    }
    return std::count_if(windows.begin(), windows.end(),
                         [&](const ControlNode* w) { return labelContains(*w, hint); });
}

std::string windowTitle(const ControlNode& window) {
    return window.label ? oneLine(*window.label, titleLimit) : std::string(untitled);
}

// Line feeds and carriage returns each become the two characters backslash and n, so a CR LF pair
// gives two of them; tabs become spaces. The result is then cut to `limit` user-perceived
// characters, with an ellipsis when anything was dropped.
std::string oneLine(std::string_view text, std::size_t limit) {
    std::string out;
    out.reserve(text.size());
    // The three replacements never produce each other's characters, so one pass does them in order.
    for (const char c : text) {
        switch (c) {
        case '\n':
        case '\r':
            out.append("\\n");
            break;
        case '\t':
            out.push_back(' ');
            break;
        default:
            out.push_back(c);
        }
    }
    // A character is at least one code point, so a text of few code points needs no cut and no
    // grapheme breaking, which is most of the cost for labels with a dash or an accent.
    if (codePointCount(out) <= limit) {
        return out;
    }
    const std::string_view kept = Text::graphemePrefix(out, limit);
    // Combining marks can push the code-point count past the limit while the grapheme count stays
    // within it. In that case nothing is cut and no ellipsis is added.
    if (kept.size() == out.size()) {
        return out;
    }
    std::string cut(kept);
    cut.append(TextDisplay::ellipsis);
    return cut;
}

// Single-lines the text and cuts it to 80 characters first, then puts a backslash before each
// double quote and wraps the result in double quotes.
std::string quotedOneLine(std::string_view text) {
    const std::string line = oneLine(text, titleLimit);
    std::string out;
    // Two bytes are reserved for the quotes; each escape may still grow the string.
    out.reserve(line.size() + 2);
    out.push_back('"');
    for (const char c : line) {
        if (c == '"') {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

} // namespace kestrio::AppProjection
