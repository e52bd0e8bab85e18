#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

// The action labels an agent sees, and the test whether an agent's action name means a raw action.
namespace kestrio::ActionVocab {

// Raw accessibility action name to its short label ("AXPress" -> "press" and eight more).
const std::unordered_map<std::string, std::string>& standard();

// A raw action name on one line: custom actions come as several lines ("Name:Copy", a target, a
// selector) and give their name; a plain name passes through trimmed.
std::string clean(std::string_view raw);

// The standard label, else the cleaned name with commas as spaces, cut to 40 characters.
std::string displayLabel(std::string_view raw);

// Whether the agent's name is the raw name, its label or its cleaned name (exact, case-sensitive).
bool matches(std::string_view input, std::string_view rawName);

} // namespace kestrio::ActionVocab
