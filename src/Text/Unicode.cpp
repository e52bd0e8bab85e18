/*
 * Classifies, trims, splits into grapheme clusters, normalizes and case-maps UTF-8 text, using ICU
 * only where non-ASCII bytes appear and plain byte loops otherwise. Most operations first check
 * isASCII or an ASCII run, so pure ASCII input takes the fast path. Grapheme splitting, counting
 * and prefixing use one thread-local character breaker for their non-ASCII parts, and case mapping
 * uses one thread-local root case map. Each is created on first use in a thread and reused by
 * later calls in that thread. When ICU cannot be set up or reports failure, the functions fall
 * back to returning the input (or the repaired input) unchanged, or to treating it as one unit,
 * instead of reporting an error.
 */
#include "Text/Text.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace kestrio::Text {

// Empty text counts as ASCII, so the fast paths below also take the empty string.
bool isASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool equalsIgnoringASCIICase(std::string_view a, std::string_view b) {
    // Only A to Z are folded; bytes at or above 0x80 must match exactly, so "Ä" and "ä" compare
    // unequal. Different byte lengths fail before any byte is compared.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

namespace {

// Break iterators are costly to create and not thread-safe: one per thread.
icu::BreakIterator* characterBreaker() {
    // The lambda runs once per thread. If creation fails, the slot stays null for the rest of that
    // thread, and callers take their no-ICU paths.
    thread_local std::unique_ptr<icu::BreakIterator> breaker = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return breaker.get();
}

UCaseMap* rootCaseMap() {
    struct Closer {
        void operator()(UCaseMap* map) const { ucasemap_close(map); }
    };
    // An empty locale ID selects root case rules, and Closer releases the map when the thread
    // exits. A failed open leaves null for the thread's lifetime.
    thread_local std::unique_ptr<UCaseMap, Closer> map = [] {
        UErrorCode status = U_ZERO_ERROR;
        UCaseMap* made = ucasemap_open("", 0, &status);
        return std::unique_ptr<UCaseMap, Closer>(U_SUCCESS(status) ? made : nullptr);
    }();
    return map.get();
}

} // namespace

bool isWhitespaceOrNewline(char32_t c) {
    // Uses the Unicode White_Space property, so no-break space and the line and paragraph
    // separators count, as well as ASCII blanks.
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}

bool isLetter(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool isNumber(char32_t c) {
    // True for any numeric type, digits and fractions alike; isWholeNumber narrows this by value.
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isWholeNumber(char32_t c) {
    // Characters without a value give U_NO_NUMERIC_VALUE. A value of 0.5, as for '½', fails the
    // floor test, and negative values fail the sign test.
    const double value = u_getNumericValue(static_cast<UChar32>(c));
    return value != U_NO_NUMERIC_VALUE && value >= 0 && std::floor(value) == value;
}

// Returns a view into the caller's buffer. Leading code points are consumed forwards with
// nextCodePoint and trailing ones backwards, and end never drops below start, so the two scans
// cannot cross.
std::string_view trimmed(std::string_view text, bool (*isTrimmed)(char32_t)) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t next = start;
        if (!isTrimmed(nextCodePoint(text, next))) {
            break;
        }
        start = next;
    }
    std::size_t end = text.size();
    while (end > start) {
        // Step back to the lead byte of the last code point.
        std::size_t lead = end - 1;
        // Continuation bytes have the form 10xxxxxx. Stepping back over at most three of them
        // keeps the search within one UTF-8 sequence. For "a" followed by C2 A0, end is 3, and the
        // scan moves from index 2 back to the lead byte at 1.
        while (lead > start && end - lead < 4 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) {
            --lead;
        }
        std::size_t next = lead;
        const char32_t c = nextCodePoint(text, next);
        // If decoding from the lead byte does not finish exactly at end, the tail is not one whole
        // sequence, so trimming stops there rather than cut inside it.
        if (next != end || !isTrimmed(c)) {
            break;
        }
        end = lead;
    }
    return text.substr(start, end - start);
}

std::string_view trimmedWhitespaceAndNewlines(std::string_view text) {
    return trimmed(text, isWhitespaceOrNewline);
}

std::vector<std::string_view> graphemes(std::string_view text) {
    std::vector<std::string_view> out;
    // Every ASCII byte is its own grapheme except CR LF, which is kept as one two-byte entry with
    // the LF skipped. Empty text yields an empty vector here.
    if (isASCII(text)) {
        out.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            const bool crlf = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
            out.push_back(text.substr(i, crlf ? 2 : 1));
            i += crlf ? 1 : 0;
        }
        return out;
    }
    icu::BreakIterator* breaker = characterBreaker();
    UErrorCode status = U_ZERO_ERROR;
    // A UText over the UTF-8 bytes makes the breaker report byte offsets, so they index text
    // directly.
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (breaker == nullptr || U_FAILURE(status)) {
        utext_close(utext);
        // Without a breaker or a UText, the whole text comes back as a single grapheme.
        return {text};
    }
    breaker->setText(utext, status);
    int32_t start = breaker->first();
    // Each pair of consecutive boundaries, starting at first(), is one cluster; DONE ends the
    // walk.
    for (int32_t end = breaker->next(); end != icu::BreakIterator::DONE; start = end, end = breaker->next()) {
        out.push_back(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
    }
    utext_close(utext);
    return out;
}

namespace {

// Bytes consumed and clusters counted by advanceCharacters; bytes is the length of the prefix
// walked.
struct Advance {
    std::size_t bytes = 0;
    std::size_t characters = 0;
};

// Walks at most `limit` characters from the start. Between two ASCII characters there is always a
// boundary (CR LF aside), so ASCII runs are counted by hand and ICU only sees the stretches around
// non-ASCII characters, each from one such sure boundary to the next.
Advance advanceCharacters(std::string_view text, std::size_t limit) {
    const auto ascii = [&](std::size_t k) { return static_cast<unsigned char>(text[k]) < 0x80; };
    // A sure boundary is the text end, or a point between two ASCII bytes that are not CR followed
    // by LF.
    const auto sureBoundary = [&](std::size_t k) {
        return k == text.size() || (ascii(k - 1) && ascii(k) && !(text[k - 1] == '\r' && text[k] == '\n'));
    };
    Advance done;
    std::size_t& i = done.bytes;
    while (i < text.size() && done.characters < limit) {
        // An ASCII byte followed by ASCII or by the end is a whole cluster, since nothing can
        // attach to it. For "ae" + U+0301 + "b", 'a' is counted here. 'e' starts an ICU stretch
        // because the next byte is not ASCII, and that stretch runs to the end. ICU reports two
        // clusters in it, é and b, for three in all.
        if (ascii(i) && (i + 1 == text.size() || ascii(i + 1))) {
            const bool crlf = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
            i += crlf ? 2 : 1;
            ++done.characters;
            continue;
        }
        std::size_t end = i + 1;
        while (!sureBoundary(end)) {
            ++end;
        }
        const std::string_view stretch = text.substr(i, end - i);
        icu::BreakIterator* breaker = characterBreaker();
        UErrorCode status = U_ZERO_ERROR;
        UText* utext = utext_openUTF8(nullptr, stretch.data(), static_cast<int64_t>(stretch.size()), &status);
        if (breaker == nullptr || U_FAILURE(status)) {
            // Without ICU the stretch counts as one character rather than being split wrongly.
            utext_close(utext);
            i = end;
            ++done.characters;
            continue;
        }
        breaker->setText(utext, status);
        breaker->first();
        std::size_t taken = 0;
        // The loop stops partway through a stretch once limit is reached; taken then holds the
        // byte offset of the last boundary counted.
        for (int32_t next = breaker->next(); next != icu::BreakIterator::DONE && done.characters < limit;
             next = breaker->next()) {
            taken = static_cast<std::size_t>(next);
            ++done.characters;
        }
        utext_close(utext);
        i += taken;
        // A partly used stretch means the limit was hit inside it, so the walk ends; a fully used
        // one lets the outer loop go on.
        if (taken < stretch.size()) {
            break;
        }
    }
    return done;
}

} // namespace

std::size_t graphemeCount(std::string_view text) {
    // npos as the limit removes the cap, so the whole text is walked.
    return advanceCharacters(text, std::string_view::npos).characters;
}

std::string_view graphemePrefix(std::string_view text, std::size_t count) {
    // A count past the total gives the whole text; zero gives an empty view.
    return text.substr(0, advanceCharacters(text, count).bytes);
}

std::string lowercasedFirstCharacter(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    // Only the first cluster is case-mapped. Its lowercase form may differ in byte length, so the
    // rest is appended from the original offset: "ABC" becomes "aBC".
    const std::string_view first = graphemePrefix(text, 1);
    std::string out = lowercased(first);
    out.append(text.substr(first.size()));
    return out;
}

std::string nfc(std::string_view text) {
    // ASCII text is already in NFC, so it is copied without calling ICU.
    if (isASCII(text)) {
        return std::string(text);
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    // Any ICU failure here or after normalizing returns the input unchanged.
    if (U_FAILURE(status)) {
        return std::string(text);
    }
    const icu::UnicodeString source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
    const icu::UnicodeString composed = normalizer->normalize(source, status);
    if (U_FAILURE(status)) {
        return std::string(text);
    }
    std::string out;
    composed.toUTF8String(out);
    return out;
}

bool canonicallyEquivalent(std::string_view a, std::string_view b) {
    if (a == b) {
        return true;
    }
    // Two ASCII strings that are not byte-equal cannot become equal, since NFC leaves ASCII as is.
    // Otherwise, for example, precomposed é and e followed by U+0301 compose to the same NFC
    // string.
    if (isASCII(a) && isASCII(b)) {
        return false;
    }
    return nfc(a) == nfc(b);
}

namespace {

using CaseMapping = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

// Full case mapping with the root locale; ASCII maps byte by byte.
std::string caseMapped(std::string_view text, char from, char to, CaseMapping mapping) {
    if (isASCII(text)) {
        std::string out(text);
        for (char& c : out) {
            // The 26 bytes starting at from are shifted by the offset to to. For lowercasing, 'C'
            // becomes 'C' - 'A' + 'a' = 'c'.
            if (c >= from && c <= static_cast<char>(from + 25)) {
                c = static_cast<char>(c - from + to);
            }
        }
        return out;
    }
    UCaseMap* map = rootCaseMap();
    // ICU is given repaired UTF-8. That repaired copy is also what comes back when no case map
    // exists or mapping fails.
    const std::string valid = repairedUTF8(text);
    if (map == nullptr) {
        return valid;
    }
    // Sixteen spare bytes cover small growth, since full case mapping can lengthen text (ß
    // uppercases to SS). A larger result takes the retry below.
    std::string out(valid.size() + 16, '\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = mapping(map, out.data(), static_cast<int32_t>(out.size()), valid.data(),
                             static_cast<int32_t>(valid.size()), &status);
    // On overflow ICU reports the length it needs, so the second call gets a buffer of exactly
    // that size.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.assign(static_cast<std::size_t>(length), '\0');
        status = U_ZERO_ERROR;
        length = mapping(map, out.data(), static_cast<int32_t>(out.size()), valid.data(),
                         static_cast<int32_t>(valid.size()), &status);
    }
    if (U_FAILURE(status)) {
        return valid;
    }
    // length is the number of bytes written, which drops the unused slack.
    out.resize(static_cast<std::size_t>(length));
    return out;
}

} // namespace

std::string lowercased(std::string_view text) {
    return caseMapped(text, 'A', 'a', ucasemap_utf8ToLower);
}

std::string uppercased(std::string_view text) {
    return caseMapped(text, 'a', 'A', ucasemap_utf8ToUpper);
}

} // namespace kestrio::Text
