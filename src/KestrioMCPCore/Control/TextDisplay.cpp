/*
 * Cuts texts to a number of user-perceived characters and quotes them for display. quoted and
 * appendQuoted share one path, while truncated gives the bare cut with a flag.
 */
#include "KestrioMCPCore/Control/TextDisplay.h"

#include "Text/Text.h"

namespace kestrio::TextDisplay {

std::string quoted(std::string_view text, std::size_t limit) {
    std::string out;
    appendQuoted(out, text, limit);
    return out;
}

void appendQuoted(std::string& out, std::string_view text, std::size_t limit) {
    // Most texts hold no line break: they are cut and escaped in place, without a copy.
    std::string oneLine;
    if (Text::containsLineBreak(text)) {
        oneLine = Text::replacingLineBreaks(text, " ");
        // oneLine is declared outside the if, so the view rebound here stays valid through the
        // loop below.
        text = oneLine;
    }
    const std::string_view shown = Text::graphemePrefix(text, limit);
    // Escaping runs after the cut, so the limit counts unescaped characters; e.g. a"b with limit 2
    // gives a\"….
    for (const char c : shown) {
        if (c == '\\' || c == '"') {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    // A prefix shorter in bytes means characters were dropped, which is exactly when the ellipsis
    // is due.
    if (shown.size() < text.size()) {
        out.append(ellipsis);
    }
}

Truncation truncated(std::string_view text, std::size_t limit) {
    const std::string_view prefix = Text::graphemePrefix(text, limit);
    return {std::string(prefix), prefix.size() < text.size()};
}

} // namespace kestrio::TextDisplay
