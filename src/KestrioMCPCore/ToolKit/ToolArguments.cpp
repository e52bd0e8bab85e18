/*
 * Reads typed values from a tool's argument object, each getter going through member, which
 * returns null when the arguments are not an object or lack the name. The getters differ in how
 * lenient they are: doubleValue also takes booleans, strictNumber and strictBool refuse other
 * types, saturatedInteger clamps large unsigned values, and exactInteger accepts only values that
 * are whole and fit a signed 64-bit integer.
 */
#include "KestrioMCPCore/ToolKit/ToolArguments.h"

#include "KestrioMCPCore/ToolKit/UntrustedNumeric.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrio::ToolArguments {

const Json::Value* member(const Json::Value& arguments, std::string_view name) {
    if (!arguments.is_object()) {
        return nullptr;
    }
    const auto it = arguments.find(name);
    return it == arguments.end() ? nullptr : &*it;
}

std::optional<double> doubleValue(const Json::Value& arguments, std::string_view name) {
    const Json::Value* value = member(arguments, name);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (value->is_boolean()) {
        return value->get<bool>() ? 1.0 : 0.0;
    }
    if (value->is_number()) {
        return value->get<double>();
    }
    return std::nullopt;
}

std::optional<Json::Value> strictNumber(const Json::Value& arguments, std::string_view name) {
    const Json::Value* value = member(arguments, name);
    if (value == nullptr || !value->is_number()) {
        return std::nullopt;
    }
    return *value;
}

std::optional<std::int64_t> saturatedInteger(const Json::Value& arguments, std::string_view name) {
    const Json::Value* value = member(arguments, name);
    if (value == nullptr || !value->is_number()) {
        return std::nullopt;
    }
    if (value->is_number_unsigned()) {
        // Example: 2^64-1 is clamped to 2^63-1 rather than refused or wrapped.
        constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        return static_cast<std::int64_t>(std::min(value->get<std::uint64_t>(), largest));
    }
    if (value->is_number_integer()) {
        return value->get<std::int64_t>();
    }
    // A NaN is never equal to itself; an infinity toInt refuses.
    const double x = value->get<double>();
    // A float with a fractional part, such as 2.5, gives nothing; 3.0 goes on through toInt.
    return std::trunc(x) == x ? UntrustedNumeric::toInt(x) : std::nullopt;
}

BoolArgument strictBool(const Json::Value& arguments, std::string_view name) {
    const Json::Value* value = member(arguments, name);
    if (value == nullptr) {
        return BoolArgument::absent();
    }
    // A present value of the wrong type is reported as invalid, distinct from an absent one.
    if (!value->is_boolean()) {
        return BoolArgument::invalid();
    }
    return BoolArgument::of(value->get<bool>());
}

std::optional<std::string> string(const Json::Value& arguments, std::string_view name) {
    const Json::Value* value = member(arguments, name);
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

std::optional<std::int64_t> exactInteger(const Json::Value& value) {
    // Unsigned values above INT64_MAX are refused here rather than clamped as in saturatedInteger.
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
            return std::nullopt;
        }
        return value.get<std::int64_t>();
    }
    if (!value.is_number_float()) {
        return std::nullopt;
    }
    const double x = value.get<double>();
    constexpr double limit = 9223372036854775808.0; // 2^63
    // 2^63 is exactly representable as a double, so x >= limit rejects it, while -2^63 itself
    // stays in range and converts without overflow.
    if (!std::isfinite(x) || std::trunc(x) != x || x < -limit || x >= limit) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(x);
}

} // namespace kestrio::ToolArguments
