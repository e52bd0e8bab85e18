#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

// The JSON value type of the whole system and the two writers every text goes through. nlohmann's
// value keeps booleans, integers and floats apart and sorts object keys by code point.
namespace kestrio::Json {

using Value = nlohmann::json;

// Deeper nesting is refused by the parser, so nothing downstream recurses without bound.
inline constexpr int maxDepth = 512;

// Parses a top-level object or array (surrounding white space allowed). Nothing for anything else:
// scalars, bad syntax, invalid UTF-8, numbers out of range, nesting deeper than maxDepth.
std::optional<Value> parseContainer(std::string_view text);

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
