#pragma once

#include "KestrioMCPCore/ToolKit/ToolSchema.h"
#include "Json/Json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// How the element tools read their arguments. A value of the wrong kind reads exactly like a missing
// argument (a default applies, or the tool's "missing" error): a text only from a JSON string, an
// integer only from a JSON number without a fractional part (never a boolean or a text of digits), a
// boolean only from true or false, a list of texts only from an array of strings.
namespace kestrio::ElementArguments {

inline constexpr std::string_view invalidPid = "invalid_pid";
inline constexpr std::string_view missingRef = "missing_ref";

std::optional<std::string> text(const Json::Value& arguments, std::string_view name);
// ToolArguments::saturatedInteger: a whole number of any size saturates at the 64-bit limits (1e300
// reads as the largest value).
std::optional<std::int64_t> integer(const Json::Value& arguments, std::string_view name);
std::optional<bool> boolean(const Json::Value& arguments, std::string_view name);
std::optional<std::vector<std::string>> texts(const Json::Value& arguments, std::string_view name);

// "pid" as a process id (1 to 2147483647, a positive signed 32-bit number), or the error that ends the
// call, one line holding only "error": `missingCode` when it is absent or not an integer, or when
// `othersPresent` says an argument read with it is missing; "invalid_pid" when it lies outside the range.
std::variant<std::int32_t, std::string> processId(const Json::Value& arguments, std::string_view missingCode,
                                                  bool othersPresent = true);

// "observe" is exactly "settle" (case-sensitive): act under the settle engine and report it.
bool observesSettle(const Json::Value& arguments);
// The "observe" parameter of the tools that act: "none" or "settle".
ToolSchema::Parameter observeParameter();

} // namespace kestrio::ElementArguments
