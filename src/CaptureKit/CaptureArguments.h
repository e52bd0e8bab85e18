#pragma once

#include "Json/Json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// How the capture tools read their loosely typed arguments and match what the agent typed against
// apps. None of these fails: an unusable argument comes back as an error text the tool answers with.
namespace kestrio::CaptureTools {

// An optional matcher: a JSON string as it is, a number as its decimal text (123 gives "123"), and
// anything else (absent, a boolean, null, a list) as "", which matches everything.
std::string matcherArgument(const Json::Value& arguments, std::string_view key);

// A required matcher: text (possibly empty), or missing, or invalid (a boolean, null, a list, an object).
struct RequiredMatcher {
    enum class Kind { text, missing, invalid };
    Kind kind = Kind::missing;
    std::string text;
};
RequiredMatcher requiredMatcher(const Json::Value& arguments, std::string_view key);

// The answers to a missing or an invalid required matcher: "missing_<key>" / "invalid_<key>" with how
// to fix it, pretty-printed.
std::string missingMatcherError(std::string_view key);
std::string invalidMatcherError(std::string_view key);
// The one of them the matcher read calls for; nothing for a text.
std::optional<std::string> matcherError(const RequiredMatcher& matcher, std::string_view key);

// A boolean argument: its value (the default when absent), or the error text a tool answers with when
// it is anything but a JSON boolean ("true", 1, null).
struct BooleanArgument {
    bool value = false;
    std::optional<std::string> error;
};
BooleanArgument boolean(const Json::Value& arguments, std::string_view key, bool defaultValue);

// Whether an app matches: "" and "*" match every app; a signed decimal 32-bit number matches the app
// with that pid; otherwise a case-insensitive substring of the bundle id or the app name.
bool appMatches(std::string_view matcher, std::string_view appName, std::string_view bundleId,
                std::int32_t pid);

// Case-insensitive containment; every text contains "".
bool containsIgnoringCase(std::string_view text, std::string_view part);

// "maxScreenshots": a JSON number cut toward zero (saturating), 5 when absent or not a number, kept
// within 1 to 10.
int screenshotLimit(const Json::Value& arguments);

// "maxDimension": a JSON number cut toward zero (saturating); nothing when absent or not a number.
std::optional<std::int64_t> maxDimension(const Json::Value& arguments);

// "targetFolder" when it is a JSON string; any other value counts as absent.
std::optional<std::string> targetFolder(const Json::Value& arguments);

} // namespace kestrio::CaptureTools
