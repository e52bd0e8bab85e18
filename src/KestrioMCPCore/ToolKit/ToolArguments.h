#pragma once

#include "Json/Json.h"

#include <cstdint>
#include <optional>
#include <string_view>

// Readers of loosely typed tool arguments. None of them fails: a value of the wrong kind reads as
// absent or invalid and the tool decides what that means. Booleans and numbers are different kinds.
namespace kestrio::ToolArguments {

struct BoolArgument {
    enum class Kind { value, absent, invalid };
    Kind kind = Kind::absent;
    bool value = false;

    static BoolArgument of(bool b) { return {Kind::value, b}; }
    static BoolArgument absent() { return {Kind::absent, false}; }
    static BoolArgument invalid() { return {Kind::invalid, false}; }

    bool operator==(const BoolArgument& other) const {
        return kind == other.kind && (kind != Kind::value || value == other.value);
    }
};

// A JSON number, or a JSON boolean read as 1.0 or 0.0; absent for anything else.
std::optional<double> doubleValue(const Json::Value& arguments, std::string_view name);
// A JSON number that is not a boolean, as parsed (integer or float); absent for anything else.
std::optional<Json::Value> strictNumber(const Json::Value& arguments, std::string_view name);
// A JSON number with a whole value (5, 5.0, 1e300) saturated at the int64 limits, so no value ever
// reaches an undefined conversion; absent for anything else (a fraction, a boolean, a text of digits).
std::optional<std::int64_t> saturatedInteger(const Json::Value& arguments, std::string_view name);
// `value` for a JSON boolean, `absent` when missing, `invalid` for anything else (null and 0/1 included).
BoolArgument strictBool(const Json::Value& arguments, std::string_view name);

// The member of an arguments object, or null when the arguments are not an object or lack the name.
const Json::Value* member(const Json::Value& arguments, std::string_view name);
// A JSON string member, absent for anything else.
std::optional<std::string> string(const Json::Value& arguments, std::string_view name);
// A JSON number holding an exact integer (5 or 5.0, not 2.5) that fits in int64; absent otherwise.
std::optional<std::int64_t> exactInteger(const Json::Value& value);

} // namespace kestrio::ToolArguments
