/*
 * Renders a control tree as one text line per node for the agent, optionally preceded by a legend.
 * `render` counts the nodes and turns `maxLines` and `maxChars` into budgets. `Emitter` then walks
 * the tree in pre-order with an explicit stack, builds each line with `appendLine` and stops at
 * the first line the budgets refuse, so the output is always a pre-order prefix of the tree. When
 * even the root does not fit, a cut root line with an ellipsis stands in; a footer reports how
 * many lines are shown. The legend is assembled once from the header, `Guidance`'s verb lines and
 * the closing text.
 */
#include "KestrioMCPCore/Control/ControlRenderer.h"

#include "KestrioMCPCore/Control/ControlTree.h"
#include "KestrioMCPCore/Control/GuidanceVerb.h"
#include "KestrioMCPCore/Control/TextDisplay.h"
#include "Text/Text.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrio::ControlRenderer {

namespace {

// What the line format means, then (after the reference verbs) how to pick a verb, recipes and
// example lines. Every line of the header ends with a line feed; the closing text has none after its
// last line.
constexpr std::string_view legendHeader =
    R"legend(// HIERARCHY — one element per line, indented by tree depth:
//   <ref> type "label" #id ="value" [min–max] (valueDescription) url="…" placeholder="text" {states} - actions [N hidden]
// Only the parts that apply are shown. <ref> (e.g. e10) is the handle for every call —
// pass it whole, INCLUDING the leading letter.
//   "label"       AXTitle, else AXDescription, else AXHelp
//   #id           AXIdentifier (developer-assigned name; stable when present)
//   ="value"      current AXValue (text quoted, number bare); range controls append [min–max]
//   (description) AXValueDescription — human gloss of the value, e.g. (72%), (Large)
//   url="…"       AXURL destination (links etc.), truncated
//   placeholder=  AXPlaceholderValue (shown even when a value is present)
//   {states}      every TRUE boolean attribute, AX-stripped (AXEnabled inverted -> {disabled})
//   {editable}    this element's text value is SETTABLE — a real change_text / type(ref) target.
//                 Its absence on a value-bearing element (e.g. a read-only staticText display)
//                 means you can't write text there; click a control or type(text) into the app.
//   - actions     performable actions, AX-stripped: press, menu, inc, dec, raise, …
//   [N hidden]    not-yet-loaded children ([more hidden] if uncountable). expand(ref) loads them —
//                 BUT on a long list/table the off-screen rows are virtualized (not in AX yet), so
//                 expand alone won't pull them: reveal(rowRef)/scroll to bring more on-screen first
//
// DRIVE IT — every verb takes a <ref>; control_app resolves the app and returns this tree:
)legend";

// Opens with a bare "//" line, so that after the line feed that `legend` appends to the verb lines
// there is an empty comment line before the next section.
constexpr std::string_view legendClosing = R"legend(//
// PICK A VERB (the two pairs are interchangeable — if one misbehaves, switch to its partner):
//   open/activate a control → action(ref,"press") first (semantic, non-disruptive). If it does
//     nothing or the WRONG thing (e.g. Catalyst cells that multi-select), use click(ref) (a real
//     click, brings the app frontmost). And vice-versa: if click misses (off-screen, occluded, or
//     the element only honors AXPress), fall back to action(ref,"press").
//     click(ref, count:2) double-clicks — e.g. open a row in its own window.
//   set a text field        → target an {editable} ref. change_text(ref,"…") is fastest (sets the
//     value directly, no focus needed) — try it first. For real keystroke behavior (search-as-
//     you-type, validation, web inputs) use type("…", ref:ref): it clicks the field to focus it,
//     types, and auto-falls back to paste if the keystrokes don't take. type(ref) reports
//     focused (did it land on a field) + via ("keys" or "paste"). NOTE: type(ref) CLICKS the
//     ref, so point it at a text field, not a button (a click would press it).
//     No {editable} ref (e.g. a calculator/keypad whose display is read-only)? Press the on-screen
//     keys instead, or type("…") with NO ref to send keystrokes to the already-focused app.
//   after an action that swaps a pane/sidebar/tab, pass refresh:"window" (vs the default "parent")
//     so the returned hierarchy covers the new view. refresh:"none" returns just {ok}.
//
// FIND / NAVIGATE / SCROLL (don't re-read the whole tree when you can target):
//   jump to a known element → find_elements(pid: <pid>, query: "text", role: "link")
//     also takes identifier: and actionable: to narrow further. query substring-matches ANY
//     visible text; role takes the name shown here (link/button/window) or the raw AXLink.
//     returns matching refs (usable with every verb here). pid is in the control_app result.
//   bring an off-screen element into view → reveal(ref: "<ref>"), then read/expand it
//   after navigating (a click that swaps a pane/sidebar/tab), see the new view via the acting
//     verb's refresh:"window", or call control_app(...) again
//
// RECIPES (→ = a separate tool call; read each result before the next):
//   Messages — text "Soriel" "running late": control_app(identity: "Messages") →
//     find_elements(pid: <pid>, query: "Soriel") → click(ref: "<rowRef>") →
//     type(text: "running late", ref: "<composeFieldRef>") → key(keys: "return")
//   Safari — new tab to a site: control_app(identity: "Safari") → key(keys: "cmd+t") →
//     type(text: "example.com", ref: "<addressFieldRef>") → key(keys: "return")
//   Mail — search "mcp server", open first hit in its own window: control_app(identity: "Mail") →
//     action(ref: "<allMessagesRef>", action: "press") → type(text: "mcp server", ref: "<searchFieldRef>") →
//     key(keys: "return") → click(ref: "<firstRowRef>", count: 2)
//   Notes — find "Groceries" and append: control_app(identity: "Notes") →
//     find_elements(pid: <pid>, query: "Groceries") → click(ref: "<rowRef>") →
//     type(text: "\n- milk", ref: "<noteBodyRef>")
//
// expand/refresh return THIS SAME hierarchy rooted at the ref; action/change_* settle, then
// return the updated hierarchy one level up.
//
// EXAMPLE — what rendered lines look like (only the parts that apply appear):
//   e1 application "Safari" {frontmost}
//     e2 window "Displays" {focused,main} - raise [2 hidden]
//       e10 textField "Name" #computerName ="Varnel's Mac" placeholder="Enter a name" {focused,editable} - confirm
//       e14 slider "Brightness" =0.72 [0–1] (72%) - inc,dec
//       e18 comboBox "Resolution" ="1512 × 982" - menu,press [5 hidden]
//       e30 link "Docs" url="https://example.com/docs" - press
//       e31 checkbox "Wi-Fi" {disabled}
//       e40 table "Devices" [248 rows × 2 cols] cols=[Name,Kind] - [243 hidden])legend";

// Gives each verb line the same "//   " prefix as the legend's own entries.
constexpr std::string_view verbIndent = "//   ";
// Supplies the line feed the closing text lacks, then an empty "//" line and the break before the
// first rendered line.
constexpr std::string_view legendSeparator = "\n//\n";
// The three footer pieces frame the two counts, for example "// [showing 50 of 312 lines — …]".
constexpr std::string_view footerStart = "// [showing ";
constexpr std::string_view footerMiddle = " of ";
constexpr std::string_view footerEnd =
    " lines — scope to one window with `window`, or raise `maxLines`/`maxChars`]";

// Limits passed to `TextDisplay::appendQuoted` for the parts that have no shared `TextDisplay`
// limit.
constexpr std::size_t identifierLimit = 80;
constexpr std::size_t columnTitleLimit = 40;
constexpr std::size_t valueDescriptionLimit = 80;
constexpr std::size_t urlLimit = 100;

// Outline levels come from the app; past this many levels more indentation tells the agent nothing
// and would only make a huge line before the budgets apply.
constexpr std::int64_t maxIndentLevels = 1000;

// Overflow can only happen when `a` and `b` share a sign, so `b`'s sign tells which limit to clamp
// to: `INT64_MAX + 1` gives `INT64_MAX`.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? INT64_MAX : INT64_MIN;
    }
    return sum;
}

// An empty text counts as absent, so `label ""` prints nothing rather than an empty pair of
// quotes.
bool filled(const std::optional<std::string>& text) {
    return text && !text->empty();
}

// Identifiers and column titles call `appendQuoted` directly, so they appear without these
// surrounding quotes.
void appendInQuotes(std::string& out, std::string_view text, std::size_t limit) {
    out.push_back('"');
    TextDisplay::appendQuoted(out, text, limit);
    out.push_back('"');
}

// Joined with bare commas: {"focused", "main"} gives "focused,main".
void appendJoined(std::string& out, const std::vector<std::string>& words) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) {
            out.push_back(',');
        }
        out.append(words[i]);
    }
}

// The node's line without indentation: only the parts that apply, joined by single spaces.
void appendLine(std::string& out, const ControlNode& node) {
    // The ref and type always open the line, even when empty.
    out.append(node.ref);
    out.push_back(' ');
    out.append(node.type);
    if (filled(node.label)) {
        out.push_back(' ');
        appendInQuotes(out, *node.label, TextDisplay::labelLimit);
    }
    if (filled(node.identifier)) {
        out.append(" #");
        TextDisplay::appendQuoted(out, *node.identifier, identifierLimit);
    }
    // Row and column counts give "[248 rows × 2 cols]"; rows alone give "[N items]" and columns
    // alone "[N cols]".
    if (node.rowCount && node.columnCount) {
        out.append(" [" + std::to_string(*node.rowCount) + " rows × " + std::to_string(*node.columnCount) +
                   " cols]");
    } else if (node.rowCount) {
        out.append(" [" + std::to_string(*node.rowCount) + " items]");
    } else if (node.columnCount) {
        out.append(" [" + std::to_string(*node.columnCount) + " cols]");
    }
    if (node.columnTitles && !node.columnTitles->empty()) {
        out.append(" cols=[");
        for (std::size_t i = 0; i < node.columnTitles->size(); ++i) {
            if (i > 0) {
                out.push_back(',');
            }
            TextDisplay::appendQuoted(out, (*node.columnTitles)[i], columnTitleLimit);
        }
        out.push_back(']');
    }
    // A numeric value wins: a node with both a number and a text shows only the number.
    if (node.numericValue) {
        out.append(" =");
        out.append(Text::formatG(*node.numericValue));
    } else if (filled(node.textValue)) {
        out.append(" =");
        appendInQuotes(out, *node.textValue, TextDisplay::valueLimit);
    }
    // Either bound may be missing: a minimum alone gives "[0–]".
    if (node.minValue || node.maxValue) {
        out.append(" [");
        if (node.minValue) {
            out.append(Text::formatG(*node.minValue));
        }
        out.append("–");
        if (node.maxValue) {
            out.append(Text::formatG(*node.maxValue));
        }
        out.push_back(']');
    }
    // Compared as optionals, so a description equal to the text value is not printed twice, and
    // one with no text value is always printed.
    if (filled(node.valueDescription) && node.textValue != node.valueDescription) {
        out.append(" (");
        TextDisplay::appendQuoted(out, *node.valueDescription, valueDescriptionLimit);
        out.push_back(')');
    }
    if (filled(node.url)) {
        out.append(" url=");
        appendInQuotes(out, *node.url, urlLimit);
    }
    if (filled(node.placeholder)) {
        out.append(" placeholder=");
        appendInQuotes(out, *node.placeholder, TextDisplay::labelLimit);
    }
    if (!node.states.empty()) {
        out.append(" {");
        appendJoined(out, node.states);
        out.push_back('}');
    }
    if (!node.actions.empty()) {
        out.append(" - ");
        appendJoined(out, node.actions);
    }
    // A hidden count that is neither known nor unknown adds nothing.
    if (node.hidden.isKnown()) {
        out.append(" [" + std::to_string(node.hidden.count()) + " hidden]");
    } else if (node.hidden.isUnknown()) {
        out.append(" [more hidden]");
    }
}

// Builds the lines in pre-order and stops as soon as a budget says no further line can be kept, so
// the work follows the size of the answer rather than of the tree.
class Emitter {
public:
    // `render` passes a line limit of at least 1 whenever maxLines was given, and a character
    // limit only when it is above 0.
    Emitter(std::size_t lineLimit, std::optional<std::size_t> charLimit)
        : lineLimit_(lineLimit), charLimit_(charLimit) {}

    void run(const ControlNode& root) {
        // Each entry pairs a node with its indent level; the root starts at 0.
        std::vector<std::pair<const ControlNode*, std::int64_t>> pending{{&root, 0}};
        // Checking `full_` ends the walk as soon as the line limit is reached, without popping
        // another node.
        while (!pending.empty() && !full_) {
            const auto [node, level] = pending.back();
            pending.pop_back();
            if (!take(*node, level)) {
                return;
            }
            // Children are pushed last to first, so the first child is popped next and the order
            // stays pre-order.
            for (auto child = node->children.rbegin(); child != node->children.rend(); ++child) {
                // Level = parent + 1 + the child's disclosure level: a parent at 2 and a child
                // with disclosure level 3 give 6. Saturation keeps extreme app values from
                // overflowing. A level below 1 gets no indentation.
                const std::int64_t childLevel =
                    saturatingAdd(saturatingAdd(level, 1), child->disclosureLevel.value_or(0));
                pending.emplace_back(&*child, childLevel);
            }
        }
    }

    // Returned by mutable reference so that `render` can move the text out.
    std::string& body() { return body_; }
    std::size_t kept() const { return kept_; }
    // The first line, when the character budget could not take even that one.
    const std::string& refusedFirstLine() const { return refusedFirstLine_; }

private:
    // The whole line is built before the character budget is checked, so a refused line leaves
    // `body_` untouched.
    bool take(const ControlNode& node, std::int64_t level) {
        line_.clear();
        if (level >= 1) {
            // Two spaces per level, capped at 2000 spaces.
            line_.append(static_cast<std::size_t>(std::min(level, maxIndentLevels)) * 2, ' ');
        }
        appendLine(line_, node);
        if (charLimit_) {
            // Each line is charged its grapheme count plus 1 for a line break, the first line
            // included.
            const std::size_t cost = Text::graphemeCount(line_) + 1;
            // `used_` grows only by costs that fit, so `*charLimit_ - used_` never wraps below
            // zero.
            if (cost > *charLimit_ - used_) {
                // Only a refused root is kept, since `render` then shows part of it.
                if (kept_ == 0) {
                    refusedFirstLine_ = line_;
                }
                // The walk stops here even if later, shorter lines would fit, which keeps the
                // output a pre-order prefix.
                full_ = true;
                return false;
            }
            used_ += cost;
        }
        // Line feeds go only between lines, never after the last.
        if (kept_ > 0) {
            body_.push_back('\n');
        }
        body_.append(line_);
        ++kept_;
        // Reaching the line limit ends the walk the same way a refused line does.
        full_ = kept_ >= lineLimit_;
        return true;
    }

    std::size_t lineLimit_;
    std::optional<std::size_t> charLimit_;
    std::size_t used_ = 0;
    std::size_t kept_ = 0;
    bool full_ = false;
    std::string line_;
    std::string body_;
    std::string refusedFirstLine_;
};

} // namespace

// Built once, on the first call. The verb lines are joined by line feeds, and one more line feed
// precedes the closing text.
const std::string& legend() {
    static const std::string text = [] {
        std::string out(legendHeader);
        const std::vector<std::string> verbs = Guidance::verbLines(Guidance::refVerbs(), verbIndent);
        for (std::size_t i = 0; i < verbs.size(); ++i) {
            if (i > 0) {
                out.push_back('\n');
            }
            out.append(verbs[i]);
        }
        out.push_back('\n');
        out.append(legendClosing);
        return out;
    }();
    return text;
}

std::string render(const ControlNode& root, bool includeLegend, std::optional<std::int64_t> maxLines,
                   std::optional<std::int64_t> maxChars) {
    // The node count is both the default line limit (no cut) and the "of" figure in the footer.
    const std::size_t total = ControlTree::nodeCount(root);
    std::size_t lineLimit = total;
    // A maxLines below 1 or at least the total leaves every line: maxLines 0 shows all 312 lines,
    // while 50 shows 50. The cast comes only after the check for 1 or more.
    if (maxLines && *maxLines >= 1 && static_cast<std::uint64_t>(*maxLines) < total) {
        lineLimit = static_cast<std::size_t>(*maxLines);
    }
    std::optional<std::size_t> charLimit;
    // A maxChars of 0 or below means no character budget.
    if (maxChars && *maxChars > 0) {
        charLimit = static_cast<std::size_t>(*maxChars);
    }

    Emitter emitter(lineLimit, charLimit);
    emitter.run(root);

    std::string body;
    std::size_t kept = emitter.kept();
    // The emitter always takes the root unless the character budget refuses it, so `kept` of 0
    // means `charLimit` is set when it is dereferenced below.
    const bool firstLineRefused = kept == 0;
    if (firstLineRefused) {
        // Not even the first line fits the character budget: show as much of it as does.
        body.append(Text::graphemePrefix(emitter.refusedFirstLine(), *charLimit));
        body.append(TextDisplay::ellipsis);
        kept = 1;
    } else {
        body = std::move(emitter.body());
    }
    // A one-node tree whose root was cut still gets a footer, "showing 1 of 1 lines", because the
    // cut line is not the whole line.
    if (firstLineRefused || kept < total) {
        body.append("\n");
        body.append(footerStart);
        body.append(std::to_string(kept));
        body.append(footerMiddle);
        body.append(std::to_string(total));
        body.append(footerEnd);
    }
    // Without the legend, the body alone is returned, footer included.
    if (!includeLegend) {
        return body;
    }
    // The cached legend is copied so that the separator and body can be appended to it.
    std::string out = legend();
    out.append(legendSeparator);
    out.append(body);
    return out;
}

} // namespace kestrio::ControlRenderer
