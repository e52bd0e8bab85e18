/*
 * Builds locale-independent loose-matching keys and splits text into words. ASCII text takes
 * byte-wise fast paths. Any other text is handled with ICU case folding and normalisation, or with
 * the grapheme and code-point helpers from `Text.h`.
 */
#include "Text/Text.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace kestrio::Text {

namespace {

// Only the ASCII path uses this. There, every other byte, including "_", separates words.
bool isASCIILetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A character separates words unless its first code point is a letter or a number, so a letter
// with its combining marks stays one piece of a word.
bool separatesWords(std::string_view character) {
    std::size_t index = 0;
    const char32_t first = nextCodePoint(character, index);
    return !isLetter(first) && !isNumber(first);
}

} // namespace

std::string folded(std::string_view text) {
    // For ASCII text, lower-casing equals full case folding and there are no marks to drop, so ICU
    // is skipped.
    if (isASCII(text)) {
        return lowercased(text);
    }
    const std::string valid = repairedUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* decomposer = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* composer = icu::Normalizer2::getNFCInstance(status);
    // If either ICU normaliser is unavailable, the result falls back to lower-casing. Diacritics
    // are kept in that case.
    if (U_FAILURE(status)) {
        return lowercased(valid);
    }
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(icu::StringPiece(valid.data(), valid.size()));
    source.foldCase(U_FOLD_CASE_DEFAULT);
    // Folding may itself bring marks ("İ" folds to "i" and a combining dot), so decompose after it.
    const icu::UnicodeString decomposed = decomposer->normalize(source, status);
    icu::UnicodeString bare;
    // Walks code points, not UTF-16 units; `U16_LENGTH` steps over both halves of a surrogate
    // pair. Only the general category Mn is dropped, so spacing and enclosing marks stay. For
    // example, "Café" folds to "café", decomposes to "cafe" plus U+0301, then loses U+0301 to give
    // "cafe".
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) {
            bare.append(c);
        }
        i += U16_LENGTH(c);
    }
    const icu::UnicodeString composed = composer->normalize(bare, status);
    // `status` carries over from the decomposition, so a failure at either normalisation step
    // reaches this check.
    if (U_FAILURE(status)) {
        return lowercased(valid);
    }
    std::string out;
    composed.toUTF8String(out);
    return out;
}

std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    // Adds the run from `start` to `end` only when it is non-empty. Adjacent separators and
    // leading or trailing ones therefore add nothing.
    const auto close = [&](std::size_t end) {
        if (end > start) {
            out.push_back(text.substr(start, end - start));
        }
    };
    if (isASCII(text)) {
        // Traced on "Lab-Notes 2": the "-" at 3 closes "Lab" and start becomes 4. The " " at 9
        // closes "Notes". The final close adds "2".
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (!isASCIILetterOrDigit(text[i])) {
                close(i);
                start = i + 1;
            }
        }
        close(text.size());
        return out;
    }
    for (const std::string_view character : graphemes(text)) {
        // Each grapheme is a view into `text`, so the difference between the pointers is its byte
        // offset. A whole cluster is skipped as a separator, which keeps the cut on cluster
        // boundaries.
        const auto position = static_cast<std::size_t>(character.data() - text.data());
        if (separatesWords(character)) {
            close(position);
            start = position + character.size();
        }
    }
    close(text.size());
    return out;
}

} // namespace kestrio::Text
