#pragma once

#include "KestrioMCPCore/ToolKit/Tool.h"
#include "Json/Json.h"

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Refuses argument names a tool's input schema does not declare, so a misspelled argument never runs
// silently with its default; the refusal names the accepted names and the closest one. The server runs
// it on every "tools/call", the batch on every step. Only names are checked, never values.
namespace kestrio::ToolArgumentValidation {

using NameSet = std::set<std::string>;

// The keys of descriptor.inputSchema.properties; empty when either level is missing or not an object.
NameSet declaredParameterNames(const Tool& tool);

// The argument names not in `declared`, sorted; every name when `declared` is empty.
std::vector<std::string> unknownParameterNames(const Json::Value& arguments, const NameSet& declared);

// Levenshtein distance over user-perceived characters compared by canonical equivalence.
std::size_t editDistance(std::string_view a, std::string_view b);

// The declared name to suggest for `name`: one equal to it but for letter case always wins; otherwise the
// nearest within a limit that grows with the name's length (ties go to the name that sorts first).
std::optional<std::string> closestName(std::string_view name, const NameSet& declared);

// The "unknown_parameter" object, or nothing when every argument name is declared.
std::optional<Json::Value> rejection(const Json::Value& arguments, std::string_view toolName,
                                     const NameSet& declared);
std::optional<Json::Value> rejection(const Json::Value& arguments, const Tool& tool);

} // namespace kestrio::ToolArgumentValidation
