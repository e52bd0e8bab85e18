#include "KestrioMCPCore/Open/OperandSyntax.h"

#include "Text/Text.h"

namespace kestrio::OperandSyntax {

namespace {

// A character (grapheme cluster) is classed by its first code point, so "e" with a combining accent
// is a letter like "é".
char32_t leadingCodePoint(std::string_view character) {
    std::size_t index = 0;
    return Text::nextCodePoint(character, index);
}

} // namespace

bool looksLikeURL(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) {
        return false;
    }
    bool first = true;
    for (const std::string_view character : Text::graphemes(text.substr(0, colon))) {
        const char32_t c = leadingCodePoint(character);
        const bool letter = Text::isLetter(c);
        if (first ? !letter : !(letter || Text::isNumber(c) || c == U'+' || c == U'.' || c == U'-')) {
            return false;
        }
        first = false;
    }
    return true;
}

} // namespace kestrio::OperandSyntax
