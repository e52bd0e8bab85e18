#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The JSON value type of the whole system and the two writers every text goes through. nlohmann's
// value keeps booleans, integers and floats apart and sorts object keys by code point.
namespace kestrio::Json {

using Value = nlohmann::json;

// Deeper nesting is refused by the parser, so nothing downstream recurses without bound.
inline constexpr int maxDepth = 512;

// The most values a text from another process may hold (a request line, a frame). Each value takes
// room of its own however few bytes it is written in ("{}" builds an object of some 64 bytes), so a
// line of many tiny values would otherwise take tens of times its length; a long string costs only its
// own length. No request needs anywhere near this many.
inline constexpr std::size_t maxReceivedValues = 1 << 16;

// Parses a top-level object or array (surrounding white space allowed). Nothing for anything else:
// scalars, bad syntax, invalid UTF-8, numbers out of range, nesting deeper than maxDepth, more values
// than `maxValues` (objects, arrays and scalars alike, the outermost included).
std::optional<Value> parseContainer(std::string_view text, std::size_t maxValues = SIZE_MAX);

// Pretty-printed with two-space indentation, `"key" : value`, keys sorted at every depth, "/" written
// as "\/", non-ASCII written raw, invalid UTF-8 repaired to U+FFFD. Nothing when the value holds a
// non-finite number.
std::optional<std::string> pretty(const Value& value);

// The same rules with no whitespace at all, for protocol envelopes and records between processes.
std::optional<std::string> compact(const Value& value);
// The compact text written at the end of `out`, so that what goes before it needs no copy; false, with
// `out` untouched, when the value holds a non-finite number.
bool appendCompact(std::string& out, const Value& value);

// Integers print as integers; a float holding a whole number below 2^53 in magnitude prints without a
// fraction ("101"); any other finite float in its shortest round-trip form.
void appendNumber(std::string& out, const Value& number);
// A JSON string literal, quotes included.
void appendString(std::string& out, std::string_view text);

} // namespace kestrio::Json
