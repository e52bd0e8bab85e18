/*
 * Builds the guidance lines that follow summaries, element readings and listings. These are verb
 * tables, each a heading line with its verbs indented through verbLines, plus a list of containers
 * whose children are not loaded yet, plus next steps filled in with concrete refs taken from an
 * AppSummary. forAppSummary joins them in a fixed order: the ref-handle sentences, reference
 * verbs, pid verbs, pending content and next steps. pendingContent walks the raw control tree
 * through AppProjection's window and descendant helpers, while the other functions read only a
 * summary or their own arguments.
 */
#include "KestrioMCPCore/Guidance/Guidance.h"

#include "KestrioMCPCore/Guidance/AppProjection.h"
#include "KestrioMCPCore/ToolKit/JSONText.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>

namespace kestrio::Guidance {

namespace {

constexpr std::string_view indent = "  ";
constexpr std::string_view refPlaceholder = "<ref>";

// Limits on what pendingContent keeps: at most 3 items per window and 8 in all.
constexpr std::size_t pendingPerWindow = 3;
constexpr std::size_t pendingInAll = 8;

constexpr std::string_view deviceScreenDescription =
    "the device/simulator screen — its iOS content loads on demand";
constexpr std::string_view moreChildrenNotLoaded = " — more children not loaded";

constexpr std::string_view pendingHeading = "NOT LOADED YET — these containers hold more than is shown:";
constexpr std::string_view virtualizedHint =
    "  If expand returns no more, the rows are virtualized — reveal(ref: \"<ref>\") or scroll first.";

constexpr std::string_view handleSentence =
    "Every [ref] above is a handle — pass it whole, including the leading letter.";
constexpr std::string_view replaceSentence =
    "In the verb list below, replace \"<ref>\" with one of those refs.";
constexpr std::string_view refVerbsHeading = "VERBS THAT TAKE A ref:";
constexpr std::string_view pidVerbsHeadingStart = "VERBS THAT TAKE THIS APP'S pid (";

constexpr std::string_view nextStepsForAppHeading = "NEXT STEPS FOR THIS APP:";
constexpr std::string_view nextStepsHeading = "NEXT STEPS:";
constexpr std::string_view elementHeadingStart = "WHAT YOU CAN DO WITH ";

// Rows of the reference-verb table that next steps fill in with a concrete reference.
constexpr std::size_t pressVerb = 0;
// These are positions in refVerbs(), so reordering that table changes which verb next steps name.
constexpr std::size_t changeTextVerb = 2;
constexpr std::size_t elementDetailVerb = 8;
constexpr std::size_t windowVerb = 11;

// A menu with this title is passed over when next steps choose a menu to open, unless every menu
// has it.
constexpr std::string_view appleMenu = "Apple";

// A reference verb's call with a concrete reference in place of "<ref>".
std::string refVerbCall(std::size_t row, std::string_view ref) {
    // Works on a copy of the row's call and replaces only the first "<ref>"; a call without one
    // comes back unchanged.
    std::string call = refVerbs()[row].call;
    const std::size_t at = call.find(refPlaceholder);
    if (at != std::string::npos) {
        call.replace(at, refPlaceholder.size(), ref);
    }
    return call;
}

// Device screens get a fixed text. Other nodes get their type, their quoted label and the unloaded
// count: type "list", label "Inbox" and a hidden count of 1 give `list "Inbox" — 1 child not
// loaded`.
std::string describe(const ControlNode& node, bool isDeviceScreen) {
    if (isDeviceScreen) {
        return std::string(deviceScreenDescription);
    }
    std::string text = node.type;
    if (node.label) {
        text.append(" ").append(AppProjection::quotedOneLine(*node.label));
    }
    // An unknown count has no number to show, so a count-free phrase is used.
    if (node.hidden.isUnknown()) {
        return text.append(moreChildrenNotLoaded);
    }
    const std::int64_t count = node.hidden.count();
    return text.append(" — ")
        .append(std::to_string(count))
        .append(count == 1 ? " child" : " children")
        .append(" not loaded");
}

// Takes `more` by value, so its strings can be moved out.
void appendLines(std::vector<std::string>& lines, std::vector<std::string> more) {
    lines.insert(lines.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

std::vector<std::string> headedVerbLines(std::string_view heading, const std::vector<GuidanceVerb>& verbs) {
    std::vector<std::string> lines{std::string(heading)};
    appendLines(lines, verbLines(verbs, indent));
    return lines;
}

} // namespace

std::vector<GuidanceVerb> pidVerbs(std::int64_t pid) {
    const std::string p = std::to_string(pid);
    return {
        {"find_elements(pid: " + p + ", query: \"text\")",
         "search ALL visible text for an element; add role/identifier/actionable to narrow"},
        {"press(pid: " + p + ", name: \"Save\")",
         "press a control by its visible name, without needing its ref"},
        {"menu_pick(pid: " + p + ", path: [\"File\", \"New\"])",
         "drive the menu bar by title path — often the shortest route to a command"},
        {"wait_for(pid: " + p + ", mode: \"idle\")",
         "wait for the UI to settle, or mode: \"appears\" with titleContains"},
        {"get_changes(pid: " + p + ")",
         "what changed since the last read, instead of re-reading the whole tree"},
    };
}

// Device screens and ordinary containers are gathered in separate lists, so screens are offered
// first and take the free slots before any container does.
std::vector<PendingContent> pendingContent(const ControlNode& tree) {
    std::vector<PendingContent> screens;
    std::vector<PendingContent> containers;
    for (const ControlNode* window : AppProjection::windowNodes(tree)) {
        const std::string title = AppProjection::windowTitle(*window);
        const auto visit = [&](const ControlNode& node) {
            if (node.type == deviceScreenType) {
                screens.push_back({node.ref, window->ref, title, describe(node, true), true});
            } else if (!node.hidden.isNone()) {
                containers.push_back({node.ref, window->ref, title, describe(node, false), false});
            }
        };
        // The window itself is visited here because collect skips the node it starts from.
        visit(*window);
        AppProjection::collect(*window, visit);
    }

    std::vector<PendingContent> kept;
    std::unordered_map<std::string, std::size_t> keptPerWindow;
    // The per-window counts carry over from screens to containers. A window with 2 screens and 5
    // containers keeps the 2 screens and 1 container. Reaching 8 kept items stops the loop at
    // once, while items over a window's cap are skipped and the loop goes on.
    for (std::vector<PendingContent>* part : {&screens, &containers}) {
        for (PendingContent& item : *part) {
            if (kept.size() == pendingInAll) {
                return kept;
            }
            std::size_t& count = keptPerWindow[item.windowRef];
            if (count < pendingPerWindow) {
                ++count;
                kept.push_back(std::move(item));
            }
        }
    }
    return kept;
}

std::vector<std::string> pendingContentLines(const std::vector<PendingContent>& items) {
    // No items means no lines at all, not even the heading.
    if (items.empty()) {
        return {};
    }
    std::vector<std::string> lines{std::string(pendingHeading)};
    for (const PendingContent& item : items) {
        lines.push_back(std::string(indent) + "Window " + JSONText::quotedLiteral(item.windowTitle) + " [" +
                        item.windowRef + "]: call expand(ref:\"" + item.ref + "\")   " + item.describedAs);
    }
    // The virtualized-rows hint is added only when at least one item is an ordinary container; a
    // list made only of device screens goes without it.
    const bool anyContainer = std::any_of(items.begin(), items.end(),
                                          [](const PendingContent& item) { return !item.isDeviceScreen; });
    if (anyContainer) {
        lines.emplace_back(virtualizedHint);
    }
    return lines;
}

std::vector<std::string> forAppSummary(const AppSummary& summary,
                                       const std::vector<PendingContent>& pending) {
    std::vector<std::string> lines{std::string(handleSentence), std::string(replaceSentence)};
    appendLines(lines, headedVerbLines(refVerbsHeading, refVerbs()));
    appendLines(lines, headedVerbLines(std::string(pidVerbsHeadingStart) + std::to_string(summary.pid) + "):",
                                       pidVerbs(summary.pid)));
    appendLines(lines, pendingContentLines(pending));
    appendLines(lines, nextSteps(summary));
    return lines;
}

// For each group with entries, its first entry is suggested: press it for Buttons, set it for Text
// fields, inspect it for Other. Text gets no verb. The app identity is the bundle id, or the pid
// when the bundle id is empty.
std::vector<std::string> nextSteps(const AppSummary& summary) {
    const std::string identity = AppProjection::quotedOneLine(
        summary.bundleId.empty() ? std::to_string(summary.pid) : summary.bundleId);
    std::vector<GuidanceVerb> verbs;

    if (summary.activeWindow) {
        std::int64_t elided = 0;
        for (const AppSummary::Group& group : summary.activeWindow->groups) {
            // The elided count is added before the empty-group check, so groups without entries
            // still count. Buttons with more 10 and unnamed 2, plus Text with more 3, give "reach
            // the 15 controls".
            elided += group.more + group.unnamed;
            if (group.entries.empty()) {
                continue;
            }
            const AppSummary::Entry& first = group.entries.front();
            const std::string suffix = first.label ? " — " + AppProjection::quotedOneLine(*first.label) : "";
            const std::string firstEntry = group.itemLabel + " 1" + suffix;
            if (group.name == AppProjection::buttonsGroup) {
                verbs.push_back({refVerbCall(pressVerb, first.ref), "press " + firstEntry});
            } else if (group.name == AppProjection::textFieldsGroup) {
                verbs.push_back({refVerbCall(changeTextVerb, first.ref), "set " + firstEntry});
            } else if (group.name == AppProjection::otherGroup) {
                verbs.push_back(
                    {refVerbCall(elementDetailVerb, first.ref), "see what " + firstEntry + " supports"});
            }
        }
        if (elided >= 1) {
            verbs.push_back({"find_elements(pid: " + std::to_string(summary.pid) + ", actionable: true)",
                             "reach the " + std::to_string(elided) +
                                 (elided == 1 ? " control" : " controls") + " this summary elided"});
        }
    }

    // Suggests the first menu not titled "Apple", falling back to the first menu.
    if (!summary.menus.empty()) {
        const auto notApple =
            std::find_if(summary.menus.begin(), summary.menus.end(),
                         [](const AppSummary::MenuRef& menu) { return menu.title != appleMenu; });
        const AppSummary::MenuRef& menu = notApple != summary.menus.end() ? *notApple : summary.menus.front();
        verbs.push_back({refVerbCall(pressVerb, menu.ref), "open the " + JSONText::quotedLiteral(menu.title) +
                                                               " menu — its items load only once opened"});
    }

    // Only the first inactive window is suggested, both for summarizing it by its matchHint and
    // for bringing it to the front.
    const auto inactive = std::find_if(summary.windows.begin(), summary.windows.end(),
                                       [](const AppSummary::WindowRef& window) { return !window.isActive; });
    if (inactive != summary.windows.end()) {
        verbs.push_back(
            {"app(identity: " + identity + ", window: " + JSONText::quotedLiteral(inactive->matchHint) + ")",
             "summarize that window instead"});
        verbs.push_back({refVerbCall(windowVerb, inactive->ref), "bring it to the front"});
    }

    // Added in every case, so the next-steps list is never empty.
    verbs.push_back(
        {"control_app(identity: " + identity + ")", "the full element tree when this summary isn't enough"});
    return headedVerbLines(nextStepsForAppHeading, verbs);
}

// Only the first three actions get an action verb, but "press" anywhere in the list adds the click
// verb. A settable value adds change_text; click and reveal are added only when there is neither
// an action nor a settable value.
std::vector<std::string> forElement(std::string_view ref, const std::vector<std::string>& actions,
                                    bool isSettable) {
    const std::string quotedRef = "\"" + std::string(ref) + "\"";
    std::vector<GuidanceVerb> verbs;
    for (std::size_t i = 0; i < actions.size() && i < 3; ++i) {
        const std::string label = JSONText::quotedLiteral(actions[i]);
        verbs.push_back({"action(ref: " + quotedRef + ", action: " + label + ")",
                         "perform this element's " + label + " action"});
    }
    if (std::find(actions.begin(), actions.end(), "press") != actions.end()) {
        verbs.push_back({"click(ref: " + quotedRef + ")",
                         "click it for real instead, if the press does nothing or the wrong thing"});
    }
    if (isSettable) {
        verbs.push_back({"change_text(ref: " + quotedRef + ", value: \"your text\")",
                         "its value is settable — write to it directly"});
    } else if (verbs.empty()) {
        verbs.push_back(
            {"click(ref: " + quotedRef + ")", "it reports no AX actions — a real click is the way in"});
        verbs.push_back({"reveal(ref: " + quotedRef + ")", "if it is off-screen, scroll it into view first"});
    }
    return headedVerbLines(std::string(elementHeadingStart) + quotedRef + ":", verbs);
}

std::vector<std::string> forListing(const std::vector<GuidanceVerb>& verbs) {
    // An empty verb list gives no lines, not a heading on its own.
    if (verbs.empty()) {
        return {};
    }
    return headedVerbLines(nextStepsHeading, verbs);
}

} // namespace kestrio::Guidance
