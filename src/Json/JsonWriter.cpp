/*
 * Writes JSON values as pretty or compact text, appending to a caller's string. appendWritten
 * first walks the whole value looking for non-finite floats and refuses before writing anything,
 * so a refused value leaves the output untouched. Writer then recurses through objects and arrays,
 * sending strings through appendString, which repairs invalid UTF-8 before escaping, and numbers
 * through appendNumber. Object keys come out in the order nlohmann::json iterates them, which is
 * sorted.
 */
#include "Json/Json.h"

#include "Text/Text.h"

#include <charconv>
#include <cmath>

namespace kestrio::Json {

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

// True when the byte can be copied into a string literal as it is.
constexpr bool isPlain(unsigned char c) {
    // Bytes from 0x80 up pass through raw, so valid multibyte UTF-8 is kept as it stands; control
    // bytes, quote, backslash and slash are escaped.
    return c >= 0x20 && c != '"' && c != '\\' && c != '/';
}

// Copies each run of plain bytes in one append, flushing the run just before every escaped byte.
// It expects valid UTF-8, since multibyte sequences are not checked here.
void appendEscapedValid(std::string& out, std::string_view text) {
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (isPlain(c)) {
            continue;
        }
        out.append(text.data() + runStart, i - runStart);
        // The next run starts after the escaped byte, so that byte is never copied raw as well.
        runStart = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '/':
            out += "\\/";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += "\\u00";
            out.push_back(hexDigits[c >> 4]);
            out.push_back(hexDigits[c & 0xF]);
        }
    }
    out.append(text.data() + runStart, text.size() - runStart);
}

bool containsOnlyFiniteNumbers(const Value& value) {
    switch (value.type()) {
    case Value::value_t::number_float:
        // Only floats can be non-finite; integers, strings, booleans and null fall to the default.
        return std::isfinite(value.get_ref<const double&>());
    case Value::value_t::object:
        for (const auto& [key, member] : value.items()) {
            if (!containsOnlyFiniteNumbers(member)) {
                return false;
            }
        }
        return true;
    case Value::value_t::array:
        for (const auto& element : value) {
            if (!containsOnlyFiniteNumbers(element)) {
                return false;
            }
        }
        return true;
    default:
        return true;
    }
}

// Writes at the end of `out`.
class Writer {
public:
    Writer(bool pretty, std::string& out) : pretty_(pretty), out_(out) {}

    void write(const Value& value, int depth) {
        switch (value.type()) {
        case Value::value_t::object:
            writeObject(value, depth);
            break;
        case Value::value_t::array:
            writeArray(value, depth);
            break;
        case Value::value_t::string:
            appendString(out_, value.get_ref<const std::string&>());
            break;
        case Value::value_t::boolean:
            out_ += value.get<bool>() ? "true" : "false";
            break;
        case Value::value_t::number_integer:
        case Value::value_t::number_unsigned:
        case Value::value_t::number_float:
            appendNumber(out_, value);
            break;
        default:
            out_ += "null";
            break;
        }
    }

private:
    void newline(int depth) {
        if (pretty_) {
            out_.push_back('\n');
            // Two spaces per level of depth, so a member at depth 2 is indented by four spaces.
            out_.append(static_cast<std::size_t>(depth) * 2, ' ');
        }
    }

    void writeObject(const Value& object, int depth) {
        // Empty containers print as {} or [] even when pretty, with no newline inside them.
        if (object.empty()) {
            out_ += "{}";
            return;
        }
        out_.push_back('{');
        bool first = true;
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!first) {
                out_.push_back(',');
            }
            first = false;
            // Each member starts on its own line one level deeper, and the closing brace returns
            // to the container's own depth.
            newline(depth + 1);
            appendString(out_, it.key());
            out_ += pretty_ ? " : " : ":";
            write(it.value(), depth + 1);
        }
        newline(depth);
        out_.push_back('}');
    }

    void writeArray(const Value& array, int depth) {
        if (array.empty()) {
            out_ += "[]";
            return;
        }
        out_.push_back('[');
        bool first = true;
        for (const auto& element : array) {
            if (!first) {
                out_.push_back(',');
            }
            first = false;
            newline(depth + 1);
            write(element, depth + 1);
        }
        newline(depth);
        out_.push_back(']');
    }

    bool pretty_;
    std::string& out_;
};

bool appendWritten(std::string& out, const Value& value, bool pretty) {
    // The check runs before any writing, because Writer cannot undo a partial write into out.
    if (!containsOnlyFiniteNumbers(value)) {
        return false;
    }
    Writer(pretty, out).write(value, 0);
    return true;
}

std::optional<std::string> written(const Value& value, bool pretty) {
    std::string out;
    return appendWritten(out, value, pretty) ? std::optional(std::move(out)) : std::nullopt;
}

} // namespace

void appendString(std::string& out, std::string_view text) {
    out.push_back('"');
    // Valid text is escaped directly; only invalid text pays for building a repaired copy.
    if (Text::isValidUTF8(text)) {
        appendEscapedValid(out, text);
    } else {
        appendEscapedValid(out, Text::repairedUTF8(text));
    }
    out.push_back('"');
}

void appendNumber(std::string& out, const Value& number) {
    // Large enough for any 64-bit integer, whose longest form with a sign is 20 characters.
    char buffer[32];
    std::to_chars_result result{};
    switch (number.type()) {
    case Value::value_t::number_integer:
        result = std::to_chars(buffer, buffer + sizeof buffer, number.get<std::int64_t>());
        break;
    case Value::value_t::number_unsigned:
        result = std::to_chars(buffer, buffer + sizeof buffer, number.get<std::uint64_t>());
        break;
    default:
        // Floats skip the buffer and use the shortest round-trip form from Text.
        out += Text::formatShortest(number.get<double>());
        return;
    }
    out.append(buffer, result.ptr);
}

std::optional<std::string> pretty(const Value& value) {
    return written(value, true);
}

std::optional<std::string> compact(const Value& value) {
    return written(value, false);
}

bool appendCompact(std::string& out, const Value& value) {
    return appendWritten(out, value, false);
}

} // namespace kestrio::Json
