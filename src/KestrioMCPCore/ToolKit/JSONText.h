#pragma once

#include "Json/Json.h"

#include <optional>
#include <string>
#include <string_view>

// The JSON helpers every tool writes its results with.
namespace kestrio::JSONText {

// A top-level object or array as pretty-printed text with sorted keys; "null" for anything else (a lone
// scalar, a value holding a non-finite number).
std::string from(const Json::Value& value);

// The text escaped for showing an agent a literal it can paste back: backslash doubled, line feed and
// carriage return as \n, tab as a blank, double quote escaped; then wrapped in double quotes.
std::string quotedLiteral(std::string_view text);

// Parses a top-level object or array; nothing when the bytes are not one.
std::optional<Json::Value> object(std::string_view bytes);

// Parses a text that a tool answered or a client sent: it is read as UTF-8 first (ill-formed sequences
// become U+FFFD, as in any text), so stray bytes inside a string do not make valid JSON unreadable.
std::optional<Json::Value> objectFromText(std::string_view text);

} // namespace kestrio::JSONText
