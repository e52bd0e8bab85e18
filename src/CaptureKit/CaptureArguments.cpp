/*
 * Reads and checks the capture tools' arguments: app matchers, strict booleans, the screenshot
 * limit, a size limit and a target folder. A matcher is a string, or a number turned into its
 * decimal text, and appMatches tests it against one app as an empty or "*" wildcard, an exact pid,
 * or a case-insensitive substring of the bundle id or app name. Errors come back as full ToolError
 * text with fix hints, never as exceptions.
 */
#include "CaptureKit/CaptureArguments.h"

#include "KestrioMCPCore/ToolKit/ToolArguments.h"
#include "KestrioMCPCore/ToolKit/ToolError.h"
#include "KestrioMCPCore/ToolKit/UntrustedNumeric.h"
#include "Text/Text.h"

#include <algorithm>
#include <charconv>

namespace kestrio::CaptureTools {

namespace {

constexpr int defaultScreenshotLimit = 5;
constexpr int maxScreenshotLimit = 10;

// Uses the JSON library's own number writer, so a numeric matcher is compared as the text that
// writer produces.
std::string decimalText(const Json::Value& number) {
    std::string text;
    Json::appendNumber(text, number);
    return text;
}

// A JSON number that is not a boolean, cut toward zero and saturated at the 64-bit limits.
std::optional<std::int64_t> integerArgument(const Json::Value& arguments, std::string_view key) {
    const auto number = ToolArguments::strictNumber(arguments, key);
    // Booleans are rejected by strictNumber; toInt cuts 3.9 to 3 and saturates huge values.
    return number ? UntrustedNumeric::toInt(number->get<double>()) : std::nullopt;
}

// An optional sign and then only digits, within the range of a 32-bit signed integer.
std::optional<std::int32_t> parsedPid(std::string_view text) {
    // from_chars accepts a leading minus but not a plus, so one plus is stripped here; "+42" gives
    // 42, while "+-5" is refused.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) {
            return std::nullopt;
        }
    }
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing text ("4x") or a value outside 32 bits ("2147483648") gives no pid.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

// Absent, null, boolean or structured values all give an empty string.
std::string matcherArgument(const Json::Value& arguments, std::string_view key) {
    const Json::Value* value = ToolArguments::member(arguments, key);
    if (value == nullptr) {
        return {};
    }
    if (value->is_string()) {
        return value->get<std::string>();
    }
    return value->is_number() ? decimalText(*value) : std::string();
}

// Unlike matcherArgument, keeps an absent key apart from a value of the wrong type.
RequiredMatcher requiredMatcher(const Json::Value& arguments, std::string_view key) {
    const Json::Value* value = ToolArguments::member(arguments, key);
    if (value == nullptr) {
        return {RequiredMatcher::Kind::missing, {}};
    }
    if (value->is_string()) {
        return {RequiredMatcher::Kind::text, value->get<std::string>()};
    }
    if (value->is_number()) {
        return {RequiredMatcher::Kind::text, decimalText(*value)};
    }
    return {RequiredMatcher::Kind::invalid, {}};
}

std::string missingMatcherError(std::string_view key) {
    const std::string name(key);
    return ToolError("missing_" + name, ToolError::Flag::none)
        .howToFix(
            "Pass " + name +
            " — an exact pid, or a substring of a bundle id or app name. Use \"*\" to deliberately match "
            "every app.")
        .text();
}

std::string invalidMatcherError(std::string_view key) {
    const std::string name(key);
    return ToolError("invalid_" + name, ToolError::Flag::none)
        .howToFix(name +
                  " must be a string (or a pid as a number). Use \"*\" to deliberately match every app.")
        .text();
}

// No error exactly when the matcher holds text.
std::optional<std::string> matcherError(const RequiredMatcher& matcher, std::string_view key) {
    switch (matcher.kind) {
    case RequiredMatcher::Kind::missing:
        return missingMatcherError(key);
    case RequiredMatcher::Kind::invalid:
        return invalidMatcherError(key);
    case RequiredMatcher::Kind::text:
        break;
    }
    return std::nullopt;
}

// An invalid value still returns the default alongside the error, so callers must check the error.
BooleanArgument boolean(const Json::Value& arguments, std::string_view key, bool defaultValue) {
    const auto read = ToolArguments::strictBool(arguments, key);
    switch (read.kind) {
    case ToolArguments::BoolArgument::Kind::value:
        return {read.value, std::nullopt};
    case ToolArguments::BoolArgument::Kind::absent:
        return {defaultValue, std::nullopt};
    case ToolArguments::BoolArgument::Kind::invalid:
        break;
    }
    const std::string name(key);
    return {defaultValue,
            ToolError("invalid_" + name, ToolError::Flag::none)
                .howToFix(name + " must be a JSON boolean (true/false), not a string or number.")
                .text()};
}

bool containsIgnoringCase(std::string_view text, std::string_view part) {
    return Text::lowercased(text).find(Text::lowercased(part)) != std::string::npos;
}

bool appMatches(std::string_view matcher, std::string_view appName, std::string_view bundleId,
                std::int32_t pid) {
    // An empty matcher or "*" matches before any pid or name test.
    if (matcher.empty() || matcher == "*") {
        return true;
    }
    // A numeric matcher that is not this pid still falls through, so "12" also matches an app
    // whose name contains "12".
    if (const auto number = parsedPid(matcher); number && *number == pid) {
        return true;
    }
    return containsIgnoringCase(bundleId, matcher) || containsIgnoringCase(appName, matcher);
}

int screenshotLimit(const Json::Value& arguments) {
    const auto limit = integerArgument(arguments, "maxScreenshots").value_or(defaultScreenshotLimit);
    // Absent gives 5, 0 becomes 1 and 50 becomes 10.
    return static_cast<int>(std::clamp<std::int64_t>(limit, 1, maxScreenshotLimit));
}

std::optional<std::int64_t> maxDimension(const Json::Value& arguments) {
    // Not clamped, so zero or negative values pass through.
    return integerArgument(arguments, "maxDimension");
}

std::optional<std::string> targetFolder(const Json::Value& arguments) {
    return ToolArguments::string(arguments, "targetFolder");
}

} // namespace kestrio::CaptureTools
