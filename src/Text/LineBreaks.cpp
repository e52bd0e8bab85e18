/*
 * Detects, splits at and replaces the seven Unicode line breaks by matching raw UTF-8 bytes,
 * without decoding. `breakLength` recognises a break at one offset. `forEachPiece` walks the text
 * with it and hands out the pieces between breaks. The split and replace functions are thin
 * visitors over that walk.
 */
#include "Text/Text.h"

#include <unicode/uchar.h>

namespace kestrio::Text {

namespace {

// The length in bytes of the line break at `i`, or 0 when there is none there.
std::size_t breakLength(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b = byte(i);
    if (b == '\r') {
        // CR followed by LF gives 2, so the pair is consumed as one break. A lone CR gives 1.
        return i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
    }
    if (b == '\n' || b == '\v' || b == '\f') {
        return 1;
    }
    // NEL is matched as its two UTF-8 bytes, C2 85. LINE SEPARATOR and PARAGRAPH SEPARATOR are
    // matched as E2 80 A8 and E2 80 A9. The bounds checks keep a truncated sequence at the end
    // from being read past the text.
    if (b == 0xC2 && i + 1 < text.size() && byte(i + 1) == 0x85) { // NEL
        return 2;
    }
    if (b == 0xE2 && i + 2 < text.size() && byte(i + 1) == 0x80 &&
        (byte(i + 2) == 0xA8 || byte(i + 2) == 0xA9)) { // LINE / PARAGRAPH SEPARATOR
        return 3;
    }
    return 0;
}

// Calls `visit(piece, isLast)` for each piece between line breaks, in order.
template <typename Visit> void forEachPiece(std::string_view text, Visit visit) {
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = breakLength(text, i);
        if (length == 0) {
            ++i;
            continue;
        }
        // The piece before the break excludes the break bytes, and the scan resumes after them.
        visit(text.substr(start, i - start), false);
        i += length;
        start = i;
    }
    // The last piece is always visited, even when it is empty. For example, "a\n" gives "a" and
    // "", and "" gives one empty piece.
    visit(text.substr(start), true);
}

} // namespace

bool isLineBreak(char32_t c) {
    return c == U'\n' || c == U'\v' || c == U'\f' || c == U'\r' || c == U'\u0085' || c == U'\u2028' ||
           c == U'\u2029';
}

bool containsLineBreak(std::string_view text) {
    // Tests every byte offset. A break cannot be found mid-sequence, because the multi-byte breaks
    // are anchored on their lead bytes C2 and E2.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (breakLength(text, i) != 0) {
            return true;
        }
    }
    return false;
}

std::vector<std::string_view> splitAtLineBreaks(std::string_view text) {
    std::vector<std::string_view> pieces;
    forEachPiece(text, [&](std::string_view piece, bool) { pieces.push_back(piece); });
    return pieces;
}

std::string replacingLineBreaks(std::string_view text, std::string_view replacement) {
    std::string out;
    out.reserve(text.size());
    forEachPiece(text, [&](std::string_view piece, bool last) {
        out.append(piece);
        // The replacement goes only between pieces, so one replacement is added per break. For
        // example, "a\r\nb" with " " gives "a b", not "a  b".
        if (!last) {
            out.append(replacement);
        }
    });
    return out;
}

bool isSpaceOrTab(char32_t c) {
    // The tab is a control character (Cc), not Zs, so it is tested separately. Line breaks are
    // neither, so they are never trimmed.
    return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

std::string_view trimmedSpacesAndTabs(std::string_view text) {
    return trimmed(text, isSpaceOrTab);
}

} // namespace kestrio::Text
