/*
 * Keeps the fixed list of suggested calls that take an element reference, and lays out any verb
 * list as aligned text: a call column, then a purpose column. refVerbs builds its list once on
 * first use and hands out the same vector every time. verbLines measures every call before writing
 * any line, so that all purposes start in one column.
 */
#include "KestrioMCPCore/Control/GuidanceVerb.h"

#include "Text/Text.h"

#include <algorithm>

namespace kestrio::Guidance {

namespace {

// Separates the padded call column from the purpose; the header promises exactly three spaces.
constexpr std::string_view columnGap = "   ";

} // namespace

const std::vector<GuidanceVerb>& refVerbs() {
    // A function-local static is initialized once, on the first call, even when several threads
    // call at the same time.
    static const std::vector<GuidanceVerb> verbs = {
        {R"(action(ref: "<ref>", action: "press"))",
         R"(perform an action — press, menu, inc, dec, disclose, collapse, or any label after the "-")"},
        {R"(click(ref: "<ref>"))",
         "a real click at the element (fronts its app); add count: 2 to double-click"},
        {R"(change_text(ref: "<ref>", value: "your text"))",
         "set an {editable} field's value directly — fastest, needs no focus"},
        {R"(type(text: "your text", ref: "<ref>"))",
         "type into a field for real keystroke behavior (search-as-you-type, validation)"},
        {R"(change_value(ref: "<ref>", value: 0.5))",
         "set a numeric value — slider, scrollbar, stepper (0–1, or the shown min–max)"},
        {R"(set_value(ref: "<ref>", value: "1"))",
         "write a raw string to a settable AXValue — value is a STRING here, even for a number"},
        {R"(expand(ref: "<ref>"))",
         "load children that are not in the tree yet ([N hidden], device screens)"},
        {R"(refresh(ref: "<ref>"))", "discard and re-read a subtree after the UI changed underneath you"},
        {R"(element_detail(ref: "<ref>"))",
         "every attribute of one element — actions, settability, frame, identifier"},
        {R"(reveal(ref: "<ref>"))", "scroll an off-screen element into view so it can be clicked or read"},
        {R"(focus_keyboard(ref: "<ref>"))", "move keyboard focus to an element before sending keys"},
        {R"(window(ref: "<ref>", action: "raise"))",
         R"(window management — "raise", "move", "resize", "minimize", "unminimize")"},
    };
    return verbs;
}

std::vector<std::string> verbLines(const std::vector<GuidanceVerb>& verbs, std::string_view indent) {
    std::vector<std::size_t> widths;
    widths.reserve(verbs.size());
    for (const GuidanceVerb& verb : verbs) {
        // Widths count user-perceived characters, not bytes, so calls holding multi-byte
        // characters still line up when shown.
        widths.push_back(Text::graphemeCount(verb.call));
    }
    // An empty list gives width 0 and, below, no lines at all.
    const std::size_t width = widths.empty() ? 0 : *std::max_element(widths.begin(), widths.end());
    std::vector<std::string> lines;
    lines.reserve(verbs.size());
    for (std::size_t i = 0; i < verbs.size(); ++i) {
        std::string line(indent);
        line.append(verbs[i].call);
        // width is the maximum, so this never underflows; e.g. widths 12 and 20 give the shorter
        // call 8 spaces of padding, then the three-space gap.
        line.append(width - widths[i], ' ');
        line.append(columnGap);
        line.append(verbs[i].purpose);
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace kestrio::Guidance
