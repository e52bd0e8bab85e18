/*
 * Checks JSONText, the ToolArguments readers and UntrustedNumeric::toInt. The JSONText and first
 * ToolArguments tests repeat, under the same test names, the cases in JSONTextTests.cpp and
 * ToolArgumentsTests.cpp.
 */
#include "KestrioMCPCore/ToolKit/JSONText.h"
#include "KestrioMCPCore/ToolKit/ToolArguments.h"
#include "KestrioMCPCore/ToolKit/UntrustedNumeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kestrio;

TEST(JSONTextFrom, WritesContainersPrettySortedAndEverythingElseAsNull) {
    EXPECT_EQ(JSONText::from(Json::Value("text")), "null");
    EXPECT_EQ(JSONText::from(Json::Value(3)), "null");
    EXPECT_EQ(JSONText::from(Json::Value(true)), "null");
    EXPECT_EQ(JSONText::from(Json::Value()), "null");
    EXPECT_EQ(JSONText::from(Json::Value::object()), "{}");
    // A NaN anywhere in the object makes the whole output null.
    EXPECT_EQ(JSONText::from(Json::Value{{"x", std::nan("")}}), "null");
    // The output uses a two-space indent, " : " separators, keys sorted at every depth, and \/ for
    // each slash.
    EXPECT_EQ(
        JSONText::from(Json::Value{{"b", 1}, {"c", {{"z", 1}, {"y", 2}}}, {"a", "/tmp/x"}}),
        "{\n  \"a\" : \"\\/tmp\\/x\",\n  \"b\" : 1,\n  \"c\" : {\n    \"y\" : 2,\n    \"z\" : 1\n  }\n}");
}

TEST(JSONTextFrom, RepairsInvalidUTF8InKeysAndValues) {
    // Bad bytes in a key and in array text both come out as the replacement character. object
    // refuses the very text that objectFromText repairs.
    EXPECT_EQ(JSONText::from(Json::Value{{"k\xFF", {"caf\xC3", "ok"}}}),
              "{\n  \"k\xEF\xBF\xBD\" : [\n    \"caf\xEF\xBF\xBD\",\n    \"ok\"\n  ]\n}");
    EXPECT_EQ(JSONText::objectFromText("{\"a\":\"x\xFFy\"}"), (Json::Value{{"a", "x\xEF\xBF\xBDy"}}));
    EXPECT_FALSE(JSONText::object("{\"a\":\"x\xFFy\"}"));
}

TEST(JSONTextQuotedLiteral, EscapesInTheDocumentedOrder) {
    struct Case {
        std::string text;
        std::string quoted;
    };
    // A carriage return and a line feed both become \n, a tab becomes a space, and multibyte text
    // is left as is.
    const Case cases[] = {
        {"", R"("")"},
        {"a\"b", R"("a\"b")"},
        {"a\\b", R"("a\\b")"},
        {"x\ry", R"("x\ny")"},
        {"x\ny", R"("x\ny")"},
        {"x\ty", R"("x y")"},
        {"\xE2\x80\xA8", "\"\xE2\x80\xA8\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JSONText::quotedLiteral(c.text), c.quoted);
    }
}

TEST(JSONTextObject, ParsesOnlyContainers) {
    EXPECT_TRUE(JSONText::object(R"({"a":1})"));
    EXPECT_TRUE(JSONText::object("[1]"));
    EXPECT_FALSE(JSONText::object("null"));
    EXPECT_FALSE(JSONText::object("words"));
}

TEST(ToolArgumentsReaders, TellBooleansNumbersAndTextsApart) {
    const Json::Value args = Json::Value::parse(
        R"({"t":true,"f":false,"two":2,"half":0.5,"text":"2","null":null,"zero":0,"one":1,"list":[]})");
    // Booleans read as 1.0 and 0.0 here, but strings and missing members give nothing.
    EXPECT_EQ(ToolArguments::doubleValue(args, "t"), 1.0);
    EXPECT_EQ(ToolArguments::doubleValue(args, "f"), 0.0);
    EXPECT_EQ(ToolArguments::doubleValue(args, "two"), 2.0);
    EXPECT_EQ(ToolArguments::doubleValue(args, "half"), 0.5);
    EXPECT_FALSE(ToolArguments::doubleValue(args, "text"));
    EXPECT_FALSE(ToolArguments::doubleValue(args, "missing"));

    // strictNumber refuses booleans and hands back the number as a Json value.
    EXPECT_FALSE(ToolArguments::strictNumber(args, "t"));
    EXPECT_EQ(ToolArguments::strictNumber(args, "zero"), Json::Value(0));
    EXPECT_FALSE(ToolArguments::strictNumber(args, "text"));

    using ToolArguments::BoolArgument;
    EXPECT_EQ(ToolArguments::strictBool(args, "t"), BoolArgument::of(true));
    EXPECT_EQ(ToolArguments::strictBool(args, "f"), BoolArgument::of(false));
    EXPECT_EQ(ToolArguments::strictBool(args, "missing"), BoolArgument::absent());
    EXPECT_EQ(ToolArguments::strictBool(Json::Value::object(), "t"), BoolArgument::absent());
    // Null, the numbers 0 and 1, text and an array all come back invalid rather than absent.
    for (const char* name : {"null", "one", "zero", "text", "list"}) {
        EXPECT_EQ(ToolArguments::strictBool(args, name), BoolArgument::invalid()) << name;
    }
}

TEST(ToolArgumentsExactInteger, AcceptsIntegralFloatsOnly) {
    EXPECT_EQ(ToolArguments::exactInteger(Json::Value(5)), 5);
    EXPECT_EQ(ToolArguments::exactInteger(Json::Value(250.0)), 250);
    EXPECT_FALSE(ToolArguments::exactInteger(Json::Value(2.5)));
    EXPECT_FALSE(ToolArguments::exactInteger(Json::Value("5")));
    EXPECT_FALSE(ToolArguments::exactInteger(Json::Value(true)));
    // Values past the int64 range are refused, not clamped.
    EXPECT_FALSE(ToolArguments::exactInteger(Json::Value(1e19)));
    EXPECT_FALSE(ToolArguments::exactInteger(Json::Value(std::numeric_limits<std::uint64_t>::max())));
}

// toInt truncates toward zero, refuses NaN and infinity, and clamps every other value to the int64
// bounds.
TEST(UntrustedNumericToInt, TruncatesAndSaturates) {
    constexpr auto maxInt = std::numeric_limits<std::int64_t>::max();
    constexpr auto minInt = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(UntrustedNumeric::toInt(3.9), 3);
    EXPECT_EQ(UntrustedNumeric::toInt(-3.9), -3);
    EXPECT_FALSE(UntrustedNumeric::toInt(std::nan("")));
    EXPECT_FALSE(UntrustedNumeric::toInt(std::numeric_limits<double>::infinity()));
    EXPECT_EQ(UntrustedNumeric::toInt(1e19), maxInt);
    EXPECT_EQ(UntrustedNumeric::toInt(-1e19), minInt);
    // -2^63 is exactly INT64_MIN, while 2^63 is one past INT64_MAX and so clamps to it.
    EXPECT_EQ(UntrustedNumeric::toInt(-9223372036854775808.0), minInt);
    EXPECT_EQ(UntrustedNumeric::toInt(9223372036854775808.0), maxInt);
}
