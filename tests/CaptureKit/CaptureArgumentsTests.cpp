/*
 * Checks the capture tools' argument readers against tables of JSON inputs. It covers matchers
 * that accept text or numbers, flags that must be real JSON booleans, integer limits that are
 * truncated and clamped, and the target folder. Each matcher row is run through both the optional
 * and the required reader, so one row pins down how the two agree. Error texts are compared as
 * exact pretty-printed JSON, so any change to wording, key order or escaping breaks them. App
 * matching is traced against one app, checked by its pid, bundle id and name.
 */
#include "CaptureKit/CaptureArguments.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace kestrio {
namespace {

using Json::Value;
using Kind = CaptureTools::RequiredMatcher::Kind;

// Builds a one-member JSON object, the shape the tools receive their arguments in.
Value with(const char* key, Value value) {
    return Value{{key, std::move(value)}};
}

TEST(CaptureArguments, MatchersTakeTextsAndNumbersAsTheyAreWritten) {
    struct Case {
        const char* name;
        Value arguments;
        std::string optional;
        Kind required;
    };
    // Numbers are written in their shortest form, so 5.0 gives "5", 1.5 gives "1.5" and -7 gives
    // "-7". Booleans, null, lists and objects are invalid. The optional reader gives an empty
    // string both for those and for an absent key. An arguments value that is not an object reads
    // as missing, not invalid.
    const Case cases[] = {
        {"text", with("appMatch", "Safari"), "Safari", Kind::text},
        {"empty text", with("appMatch", ""), "", Kind::text},
        {"integer", with("appMatch", 123), "123", Kind::text},
        {"zero", with("appMatch", 0), "0", Kind::text},
        {"negative", with("appMatch", -7), "-7", Kind::text},
        {"fraction", with("appMatch", 1.5), "1.5", Kind::text},
        {"whole float", with("appMatch", 5.0), "5", Kind::text},
        {"boolean", with("appMatch", true), "", Kind::invalid},
        {"null", with("appMatch", nullptr), "", Kind::invalid},
        {"list", with("appMatch", Value::array({"a"})), "", Kind::invalid},
        {"object", with("appMatch", Value::object()), "", Kind::invalid},
        {"absent", Value::object(), "", Kind::missing},
        {"arguments not an object", Value::array(), "", Kind::missing},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(CaptureTools::matcherArgument(test.arguments, "appMatch"), test.optional);
        const auto required = CaptureTools::requiredMatcher(test.arguments, "appMatch");
        EXPECT_EQ(required.kind, test.required);
        // The required matcher carries text only when its kind is text. For invalid and missing
        // rows its text is empty, the same as the optional reader gives.
        EXPECT_EQ(required.text, test.required == Kind::text ? test.optional : "");
    }
}

TEST(CaptureArguments, MatcherErrorsNameTheKeyAndHowToFixIt) {
    // The expected strings are the writer's exact output: two-space indent, " : " between key and
    // value, and the quotes around the asterisk escaped inside the message.
    EXPECT_EQ(CaptureTools::missingMatcherError("appMatch"),
              "{\n  \"error\" : \"missing_appMatch\",\n  \"howToFix\" : \"Pass appMatch — an exact pid, or a "
              "substring "
              "of a bundle id or app name. Use \\\"*\\\" to deliberately match every app.\"\n}");
    EXPECT_EQ(
        CaptureTools::invalidMatcherError("appMatch"),
        "{\n  \"error\" : \"invalid_appMatch\",\n  \"howToFix\" : \"appMatch must be a string (or a pid as a "
        "number). Use \\\"*\\\" to deliberately match every app.\"\n}");
}

TEST(CaptureArguments, BooleansMustBeJSONBooleans) {
    // The writer escapes the forward slash as \/, so the expected howToFix text keeps that escape.
    const std::string invalid =
        "{\n  \"error\" : \"invalid_performOCR\",\n  \"howToFix\" : \"performOCR must be a "
        "JSON boolean (true\\/false), not a string or number.\"\n}";
    struct Case {
        const char* name;
        Value arguments;
        bool value;
        bool isError;
    };
    // An absent key takes the given default, true here. Any present value that is not a JSON
    // boolean gives the error, and the value stays at the default. That includes the string
    // "true", the number 1 and null.
    const Case cases[] = {
        {"absent takes the default", Value::object(), true, false},
        {"true", with("performOCR", true), true, false},
        {"false", with("performOCR", false), false, false},
        {"a string", with("performOCR", "true"), true, true},
        {"a number", with("performOCR", 1), true, true},
        {"null", with("performOCR", nullptr), true, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto read = CaptureTools::boolean(test.arguments, "performOCR", true);
        EXPECT_EQ(read.value, test.value);
        EXPECT_EQ(read.error, test.isError ? std::optional(invalid) : std::nullopt);
    }
}

TEST(CaptureArguments, AppsMatchByPidThenBundleIdThenName) {
    struct Case {
        const char* matcher;
        bool matches;
    };
    // The app: "Safari", "com.apple.Safari", pid 123.
    const Case cases[] = {
        {"", true},          {"*", true},       {"123", true},         {"+123", true},   {"124", false},
        {"123 ", false},     {"-123", false},   {"0", false},          {"safari", true}, {"COM.APPLE", true},
        {"apple.saf", true}, {"Chrome", false}, {"2147483648", false}, {"++123", false}, {"1e2", false},
    };
    // An empty matcher or "*" matches every app. A number matches the pid first, and "+123" still
    // reads as 123. "++123", "1e2", "123 " and "2147483648", one past the 32-bit signed range, are
    // not read as pids. Those, and "-123" and "0", then fail because they are not substrings of
    // the bundle id or name either. Text matches case-insensitively as a substring of either one.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.matcher);
        EXPECT_EQ(CaptureTools::appMatches(test.matcher, "Safari", "com.apple.Safari", 123), test.matches);
    }
    // A number that is not the pid can still match as text.
    EXPECT_TRUE(CaptureTools::appMatches("0", "Studio 2000", "", 55));
    // "123 " is not a pid, but it still matches as a substring of the name.
    EXPECT_TRUE(CaptureTools::appMatches("123 ", "Build 123 beta", "", 1));
    // A negative number can equal a negative pid exactly.
    EXPECT_TRUE(CaptureTools::appMatches("-5", "", "", -5));
    // Case folding reaches beyond ASCII: the capital accented matcher finds its small form inside
    // the name.
    EXPECT_TRUE(CaptureTools::appMatches("ÉCRAN", "Partage d’écran", "", 1));
}

TEST(CaptureArguments, NumbersAreCutTowardZeroAndSaturated) {
    struct Case {
        const char* name;
        Value arguments;
        int limit;
        std::optional<std::int64_t> dimension;
    };
    // screenshotLimit gives 5 when the key is absent or not a number, and otherwise stays between
    // 1 and 10. So 0 and -3 give 1, 10.9 truncates to 10, and 50 is capped at 10. maxDimension has
    // no default and no cap. It truncates toward zero, so 1280.9 gives 1280, and keeps 0 and
    // negatives as they are. For 1e300, -1e300 and the largest unsigned 64-bit value it saturates
    // at the int64 bounds. Strings and booleans give nullopt and are never converted.
    const Case cases[] = {
        {"absent", Value::object(), 5, std::nullopt},
        {"zero", Value{{"maxScreenshots", 0}, {"maxDimension", 0}}, 1, 0},
        {"negative", Value{{"maxScreenshots", -3}, {"maxDimension", -3}}, 1, -3},
        {"one", Value{{"maxScreenshots", 1}, {"maxDimension", 1}}, 1, 1},
        {"fraction", Value{{"maxScreenshots", 10.9}, {"maxDimension", 1280.9}}, 10, 1280},
        {"above the cap", Value{{"maxScreenshots", 50}, {"maxDimension", 50}}, 10, 50},
        {"a string", Value{{"maxScreenshots", "7"}, {"maxDimension", "1280"}}, 5, std::nullopt},
        {"a boolean", Value{{"maxScreenshots", true}, {"maxDimension", true}}, 5, std::nullopt},
        {"huge", Value{{"maxScreenshots", 1e300}, {"maxDimension", 1e300}}, 10, INT64_MAX},
        {"hugely negative", Value{{"maxScreenshots", -1e300}, {"maxDimension", -1e300}}, 1, INT64_MIN},
        {"beyond 64 bits",
         Value{{"maxScreenshots", 18446744073709551615u}, {"maxDimension", 18446744073709551615u}}, 10,
         INT64_MAX},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(CaptureTools::screenshotLimit(test.arguments), test.limit);
        EXPECT_EQ(CaptureTools::maxDimension(test.arguments), test.dimension);
    }
}

// Only a JSON string names a folder. A number, a boolean or an absent key gives nullopt, never a
// converted value.
TEST(CaptureArguments, OnlyATextNamesATargetFolder) {
    EXPECT_EQ(CaptureTools::targetFolder(with("targetFolder", "/tmp/shots")), "/tmp/shots");
    EXPECT_EQ(CaptureTools::targetFolder(with("targetFolder", 5)), std::nullopt);
    EXPECT_EQ(CaptureTools::targetFolder(with("targetFolder", false)), std::nullopt);
    EXPECT_EQ(CaptureTools::targetFolder(Value::object()), std::nullopt);
}

} // namespace
} // namespace kestrio
