#include "Json/Json.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <utility>
#include <vector>

namespace kestrio::Json {

namespace {

// Whether a number too large or too small for a double is too large: the power of ten of its first
// significant digit is positive.
bool overflows(std::string_view number) {
    if (number.front() == '-') {
        number.remove_prefix(1);
    }
    const std::size_t exponentAt = std::min(number.find_first_of("eE"), number.size());
    const std::string_view mantissa = number.substr(0, exponentAt);
    std::string_view exponentText = number.substr(std::min(exponentAt + 1, number.size()));
    if (!exponentText.empty() && exponentText.front() == '+') {
        exponentText.remove_prefix(1);
    }
    constexpr long long saturated = 1LL << 40; // beyond any text's own digits
    long long exponent = 0;
    if (std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent).ec !=
        std::errc()) {
        exponent = exponentText.empty() ? 0 : (exponentText.front() == '-' ? -saturated : saturated);
    }
    const std::size_t significantAt = mantissa.find_first_not_of("0.");
    if (significantAt == std::string_view::npos) {
        return false; // zero
    }
    const auto point = static_cast<long long>(std::min(mantissa.find('.'), mantissa.size()));
    const auto firstSignificant = static_cast<long long>(significantAt);
    const long long power =
        firstSignificant < point ? point - firstSignificant - 1 : point - firstSignificant;
    return power + std::clamp(exponent, -saturated, saturated) > 0;
}

// Reads one JSON text (RFC 8259, a leading UTF-8 byte order mark allowed) straight into a value, without
// recursion. Each string is decoded once into room reserved for it, so a long string costs its own
// length and no more beside the text. A text of more than `maxValues` values is refused as soon as the
// one too many begins.
class Parser {
public:
    Parser(std::string_view text, std::size_t maxValues) : text_(text), valuesLeft_(maxValues) {}

    // A whole text that is one object or array.
    bool container(Value& root) {
        skipByteOrderMark();
        skipSpace();
        if (at_ == text_.size() || (text_[at_] != '{' && text_[at_] != '[') || !value(root)) {
            return false;
        }
        skipSpace();
        return at_ == text_.size();
    }

private:
    bool value(Value& root) {
        std::vector<Value*> open; // the arrays and objects not yet closed, innermost last
        Value* slot = &root;
        for (;;) {
            if (valuesLeft_ == 0) {
                return false;
            }
            --valuesLeft_;
            skipSpace();
            if (take('{') || take('[')) {
                if (open.size() == static_cast<std::size_t>(maxDepth)) {
                    return false;
                }
                const bool object = text_[at_ - 1] == '{';
                *slot = object ? Value::object() : Value::array();
                open.push_back(slot);
                skipSpace();
                if (!take(object ? '}' : ']')) {
                    slot = member(*open.back());
                    if (slot == nullptr) {
                        return false;
                    }
                    continue;
                }
                open.pop_back();
            } else if (!scalar(*slot)) {
                return false;
            }
            const std::optional<Value*> next = afterValue(open);
            if (!next) {
                return false;
            }
            if (*next == nullptr) {
                return true;
            }
            slot = *next;
        }
    }

    // After a complete value: closes the containers it completes and answers where the next member
    // goes; a null place once the outermost container is closed, nothing when the text breaks the
    // grammar.
    std::optional<Value*> afterValue(std::vector<Value*>& open) {
        while (!open.empty()) {
            skipSpace();
            Value& container = *open.back();
            if (take(',')) {
                Value* place = member(container);
                return place != nullptr ? std::optional(place) : std::nullopt;
            }
            if (!take(container.is_object() ? '}' : ']')) {
                return std::nullopt;
            }
            open.pop_back();
        }
        return nullptr;
    }

    // Where the container's next member goes: the end of an array, or the value of an object's key once
    // its key and colon are read. Members of an open container stay in place until it is closed.
    Value* member(Value& container) {
        if (container.is_array()) {
            container.push_back(nullptr);
            return &container.back();
        }
        skipSpace();
        std::string key;
        if (!take('"') || !string(key)) {
            return nullptr;
        }
        skipSpace();
        if (!take(':')) {
            return nullptr;
        }
        return &container[std::move(key)];
    }

    bool scalar(Value& out) {
        if (take('"')) {
            std::string text;
            if (!string(text)) {
                return false;
            }
            out = std::move(text);
            return true;
        }
        if (literal("true")) {
            out = true;
        } else if (literal("false")) {
            out = false;
        } else if (literal("null")) {
            out = nullptr;
        } else {
            return number(out);
        }
        return true;
    }

    // The rest of a string after its opening quote, up to and past its closing one.
    bool string(std::string& out) {
        out.reserve(decodedLength());
        while (at_ < text_.size()) {
            const auto byte = static_cast<unsigned char>(text_[at_]);
            if (byte == '"') {
                ++at_;
                return true;
            }
            if (byte < 0x20) {
                return false;
            }
            if (byte == '\\') {
                if (!escape(out)) {
                    return false;
                }
            } else if (byte < 0x80) {
                const std::size_t start = at_;
                while (at_ < text_.size() && plain(static_cast<unsigned char>(text_[at_]))) {
                    ++at_;
                }
                out.append(text_, start, at_ - start);
            } else if (!utf8Sequence(out)) {
                return false;
            }
        }
        return false;
    }

    static bool plain(unsigned char byte) {
        return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\';
    }

    // The bytes the string decodes to, read up to its closing quote (or the end of the text): room for
    // exactly that, whatever its escapes. An escape that proves invalid is counted as one byte; decoding
    // refuses it.
    std::size_t decodedLength() const {
        std::size_t length = 0;
        std::size_t index = at_;
        while (index < text_.size() && text_[index] != '"') {
            std::uint32_t point = 0;
            if (text_[index] != '\\') {
                ++length;
                ++index;
            } else if (text_.substr(index + 1, 1) == "u" && hex4At(index + 2, point)) {
                length += utf8Length(point);
                index += 6;
            } else {
                ++length;
                index += 2;
            }
        }
        return length;
    }

    bool escape(std::string& out) {
        if (at_ + 1 >= text_.size()) {
            return false;
        }
        const char kind = text_[at_ + 1];
        at_ += 2;
        switch (kind) {
        case '"':
        case '\\':
        case '/':
            out += kind;
            return true;
        case 'b':
            out += '\b';
            return true;
        case 'f':
            out += '\f';
            return true;
        case 'n':
            out += '\n';
            return true;
        case 'r':
            out += '\r';
            return true;
        case 't':
            out += '\t';
            return true;
        case 'u':
            return codePointEscape(out);
        default:
            return false;
        }
    }

    // After "\u": four hex digits, and a second escape for the low half of a surrogate pair.
    bool codePointEscape(std::string& out) {
        std::uint32_t point = 0;
        if (!hex4(point) || (point >= 0xDC00 && point <= 0xDFFF)) {
            return false;
        }
        if (point >= 0xD800 && point <= 0xDBFF) {
            std::uint32_t low = 0;
            if (!take('\\') || !take('u') || !hex4(low) || low < 0xDC00 || low > 0xDFFF) {
                return false;
            }
            point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUTF8(out, point);
        return true;
    }

    bool hex4(std::uint32_t& out) {
        if (!hex4At(at_, out)) {
            return false;
        }
        at_ += 4;
        return true;
    }

    // Four hex digits at `index`.
    bool hex4At(std::size_t index, std::uint32_t& out) const {
        if (index > text_.size() || text_.size() - index < 4) {
            return false;
        }
        const char* start = text_.data() + index;
        const auto [end, error] = std::from_chars(start, start + 4, out, 16);
        return error == std::errc() && end == start + 4;
    }

    // A surrogate half counts as two of its pair's four bytes.
    static std::size_t utf8Length(std::uint32_t point) {
        if (point < 0x80) {
            return 1;
        }
        if (point < 0x800 || (point >= 0xD800 && point <= 0xDFFF)) {
            return 2;
        }
        return 3;
    }

    static void appendUTF8(std::string& out, std::uint32_t point) {
        if (point < 0x80) {
            out += static_cast<char>(point);
        } else if (point < 0x800) {
            out += static_cast<char>(0xC0 | (point >> 6));
            out += static_cast<char>(0x80 | (point & 0x3F));
        } else if (point < 0x10000) {
            out += static_cast<char>(0xE0 | (point >> 12));
            out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (point & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (point >> 18));
            out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (point & 0x3F));
        }
    }

    // One well-formed UTF-8 sequence of two to four bytes (no overlong forms, no surrogates, nothing past
    // U+10FFFF), copied as it stands.
    bool utf8Sequence(std::string& out) {
        const auto lead = static_cast<unsigned char>(text_[at_]);
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        std::size_t continuation = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            continuation = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            continuation = 2;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            continuation = 3;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (text_.size() - at_ <= continuation) {
            return false;
        }
        for (std::size_t index = 1; index <= continuation; ++index) {
            const auto byte = static_cast<unsigned char>(text_[at_ + index]);
            if (byte < (index == 1 ? low : 0x80) || byte > (index == 1 ? high : 0xBF)) {
                return false;
            }
        }
        out.append(text_, at_, continuation + 1);
        at_ += continuation + 1;
        return true;
    }

    // An integer that fits 64 bits is kept as one (unsigned when not negative); any other number as a
    // double, refused when it overflows.
    bool number(Value& out) {
        const std::size_t start = at_;
        take('-');
        if (!take('0') && !digits()) {
            return false;
        }
        bool whole = true;
        if (take('.')) {
            whole = false;
            if (!digits()) {
                return false;
            }
        }
        if (take('e') || take('E')) {
            whole = false;
            if (!take('+')) {
                take('-');
            }
            if (!digits()) {
                return false;
            }
        }
        const char* first = text_.data() + start;
        const char* last = text_.data() + at_;
        if (whole) {
            if (*first == '-') {
                std::int64_t integer = 0;
                if (std::from_chars(first, last, integer).ec == std::errc()) {
                    out = integer;
                    return true;
                }
            } else {
                std::uint64_t integer = 0;
                if (std::from_chars(first, last, integer).ec == std::errc()) {
                    out = integer;
                    return true;
                }
            }
        }
        double real = 0;
        if (std::from_chars(first, last, real).ec == std::errc()) {
            out = real;
            return true;
        }
        // Out of range: too large is refused, too small is zero.
        if (overflows(std::string_view(first, static_cast<std::size_t>(last - first)))) {
            return false;
        }
        out = *first == '-' ? -0.0 : 0.0;
        return true;
    }

    // One or more decimal digits.
    bool digits() {
        const std::size_t start = at_;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
            ++at_;
        }
        return at_ > start;
    }

    bool literal(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) {
            return false;
        }
        at_ += word.size();
        return true;
    }

    bool take(char expected) {
        if (at_ < text_.size() && text_[at_] == expected) {
            ++at_;
            return true;
        }
        return false;
    }

    void skipSpace() {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
            ++at_;
        }
    }

    void skipByteOrderMark() {
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") {
            at_ = 3;
        }
    }

    std::string_view text_;
    std::size_t valuesLeft_;
    std::size_t at_ = 0;
};

} // namespace

std::optional<Value> parseContainer(std::string_view text, std::size_t maxValues) {
    Value value;
    if (!Parser(text, maxValues).container(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace kestrio::Json
