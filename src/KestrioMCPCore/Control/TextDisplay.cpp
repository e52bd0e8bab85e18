#include "KestrioMCPCore/Control/TextDisplay.h"

#include "Text/Text.h"

namespace kestrio::TextDisplay {

namespace {

constexpr std::string_view ellipsis = "…";

} // namespace

std::string quoted(std::string_view text, std::size_t limit) {
    const std::string oneLine = Text::replacingLineBreaks(text, " ");
    std::string_view shown = Text::graphemePrefix(oneLine, limit);
    const bool cut = shown.size() < oneLine.size();
    std::string out;
    out.reserve(shown.size() + 8);
    for (const char c : shown) {
        if (c == '\\' || c == '"') {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    if (cut) {
        out.append(ellipsis);
    }
    return out;
}

Truncation truncated(std::string_view text, std::size_t limit) {
    const std::string_view prefix = Text::graphemePrefix(text, limit);
    return {std::string(prefix), prefix.size() < text.size()};
}

} // namespace kestrio::TextDisplay
