/*
 * Implements UTF-8 validation, repair, encoding, decoding and UTF-16 conversion on one decoder,
 * `decodeAt`. Every decode path handles ill-formed input the same way, replacing the maximal
 * ill-formed subpart with U+FFFD. The encoder `appendUTF8` turns out-of-range values into U+FFFD
 * as well. The UTF-16 measures count 2 units for any code point above U+FFFF and 1 for any other.
 */
#include "Text/Text.h"

#include <cstdint>

namespace kestrio::Text {

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

// Decodes one well-formed sequence at `i`, or reports how many bytes form the maximal ill-formed
// subpart that one U+FFFD replaces (Unicode's recommended practice, as most decoders do).
struct Step {
    // Holds U+FFFD when `valid` is false.
    char32_t codePoint;
    // The bytes consumed: the full sequence when valid, otherwise the ill-formed subpart, which is
    // at least 1 byte so that callers always advance.
    std::size_t length;
    bool valid;
};

Step decodeAt(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    const std::uint8_t b0 = byte(i);
    if (b0 < 0x80) {
        return {b0, 1, true};
    }
    std::size_t needed = 0;
    char32_t value = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    // Lead bytes C0, C1 and F5 to FF are rejected, because they could only start overlong forms or
    // values past U+10FFFF. Lone continuation bytes 80 to BF are rejected here as well.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        needed = 1;
        value = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        needed = 2;
        value = b0 & 0x0F;
        // The narrowed ranges for the second byte exclude three cases. E0 with A0 is the minimum,
        // which rules out overlong forms. ED with 9F is the maximum, which rules out surrogates.
        // F0 with 90 is the minimum and F4 with 8F the maximum, which ends the range at U+10FFFF.
        if (b0 == 0xE0) {
            low = 0xA0;
        } else if (b0 == 0xED) {
            high = 0x9F;
        }
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        needed = 3;
        value = b0 & 0x07;
        if (b0 == 0xF0) {
            low = 0x90;
        } else if (b0 == 0xF4) {
            high = 0x8F;
        }
    } else {
        return {replacementCharacter, 1, false};
    }
    std::size_t length = 1;
    for (std::size_t k = 0; k < needed; ++k) {
        // A truncated sequence is cut at the end of the text. For example, "E2 82" at the end
        // gives one U+FFFD of length 2.
        if (i + length >= s.size()) {
            return {replacementCharacter, length, false};
        }
        const std::uint8_t b = byte(i + length);
        // A byte out of range stops the subpart before it, so that byte is decoded again as a new
        // start. For example, "F0 80" gives length 1, and then the lone 80 becomes a second
        // U+FFFD.
        if (b < low || b > high) {
            return {replacementCharacter, length, false};
        }
        value = (value << 6) | (b & 0x3F);
        // Only the second byte has the narrowed range. Every later byte must fall in 80 to BF.
        low = 0x80;
        high = 0xBF;
        ++length;
    }
    return {value, length, true};
}

} // namespace

bool isValidUTF8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        // ASCII bytes skip the decoder, which makes the common case cheap.
        if (static_cast<std::uint8_t>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const Step step = decodeAt(text, i);
        if (!step.valid) {
            return false;
        }
        i += step.length;
    }
    return true;
}

std::string repairedUTF8(std::string_view bytes) {
    // Valid input is copied unchanged without rebuilding it byte by byte.
    if (isValidUTF8(bytes)) {
        return std::string(bytes);
    }
    std::string out;
    // Each U+FFFD takes 3 bytes, and a one-byte ill-formed subpart can become one, so the output
    // may be longer than the input.
    out.reserve(bytes.size() + 8);
    std::size_t i = 0;
    while (i < bytes.size()) {
        const Step step = decodeAt(bytes, i);
        if (step.valid) {
            // Valid sequences are copied as their original bytes rather than re-encoded.
            out.append(bytes.substr(i, step.length));
        } else {
            appendUTF8(out, replacementCharacter);
        }
        i += step.length;
    }
    return out;
}

void appendUTF8(std::string& out, char32_t c) {
    // Any value that is not a scalar value, namely a surrogate or a value past U+10FFFF, is
    // encoded as U+FFFD.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
        c = replacementCharacter;
    }
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        // For example, U+00E9 becomes C0 | (E9 >> 6) = C3 and 80 | (E9 & 3F) = A9, giving "C3 A9".
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

char32_t nextCodePoint(std::string_view text, std::size_t& index) {
    const Step step = decodeAt(text, index);
    index += step.length;
    return step.codePoint;
}

std::int64_t utf16Length(std::string_view text) {
    std::int64_t units = 0;
    for (std::size_t index = 0; index < text.size();) {
        // For example, a 4-byte code point counts 2 units and "é" counts 1.
        units += nextCodePoint(text, index) > 0xFFFF ? 2 : 1;
    }
    return units;
}

std::size_t utf8OffsetOfUTF16Units(std::string_view text, std::int64_t units) {
    std::int64_t counted = 0;
    std::size_t index = 0;
    // The whole code point is always consumed. With `units` 1 before a 4-byte code point,
    // `counted` reaches 2 and the offset is 4, never 2. A `units` value of 0 or below gives 0.
    while (index < text.size() && counted < units) {
        counted += nextCodePoint(text, index) > 0xFFFF ? 2 : 1;
    }
    return index;
}

std::u32string codePoints(std::string_view text) {
    std::u32string out;
    // Each code point takes at least one byte, so the byte count bounds the result.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const Step step = decodeAt(text, i);
        out.push_back(step.codePoint);
        i += step.length;
    }
    return out;
}

std::u16string utf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (const char32_t c : codePoints(text)) {
        if (c < 0x10000) {
            out.push_back(static_cast<char16_t>(c));
            continue;
        }
        // For example, U+1F600 becomes 1F600 − 10000 = F600. Its high 10 bits, 3D, give D83D, and
        // its low 10 bits, 200, give DE00.
        out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
    return out;
}

std::string fromUTF16(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t index = 0; index < units.size(); ++index) {
        const char16_t unit = units[index];
        // A high surrogate (D800 to DBFF) pairs only with a low surrogate (DC00 to DFFF) directly
        // after it. Any other surrogate stands alone.
        const bool pairs = unit >= 0xD800 && unit < 0xDC00 && index + 1 < units.size() &&
                           units[index + 1] >= 0xDC00 && units[index + 1] < 0xE000;
        if (pairs) {
            // `++index` consumes the low half. For example, D83D DE00 gives 10000 + (3D << 10) +
            // 200 = 1F600.
            appendUTF8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                                (static_cast<char32_t>(units[++index]) - 0xDC00));
        } else {
            appendUTF8(out, unit); // a lone surrogate becomes U+FFFD
        }
    }
    return out;
}

} // namespace kestrio::Text
